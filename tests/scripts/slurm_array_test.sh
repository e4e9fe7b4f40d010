#!/usr/bin/env bash
# The Slurm job-array recipe of scripts/slurm without Slurm: each task run as
# Slurm runs it (the sbatch file, SLURM_ARRAY_TASK_ID and
# SLURM_CPUS_PER_TASK set), the tasks' catalogues joined and held against one
# run over the whole range. slurm_array_test.sh <checkout> <quorvel>
set -uo pipefail
root=$1
quorvel=$2
array=$root/scripts/slurm/quorvel_array.sh
# A blank in every path the scripts pass on.
work=$(mktemp -d "${TMPDIR:-/tmp}/slurm array.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$root" || exit 1  # the example's folders are relative to the checkout
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# The program, recording the thread count and run argument of each run, and
# any display it was given.
cat > "$work/quorvel" << SH
#!/bin/sh
echo "\${OMP_NUM_THREADS-unset} \$*" >> "$work/runs"
env | grep -E '^(DISPLAY|WAYLAND_DISPLAY|QT_QPA_PLATFORM)=' >> "$work/displays"
exec "$quorvel" "\$@"
SH
chmod +x "$work/quorvel"

# Slurm as each case has it, first on PATH: no check asks a real cluster.
# squeue answers from $work/squeue.case, a bash script (a listing of what
# Slurm holds, its fields apart by '|', a controller out of reach, a task
# that ends as it is asked); the arguments are those real squeue was tried
# with, and it refuses to answer under a filter of the user's environment.
# sbatch records its arguments and the script QUORVEL_ARRAY names in
# $work/sbatch.args, and puts each task it is given into $work/queue as
# squeue lists it, pending, as jobs 100, 101 and on.
mkdir -p "$work/bin"
for fake in squeue sbatch; do printf '#!/bin/bash\nwork=%q\n' "$work" > "$work/bin/$fake"; done
cat >> "$work/bin/squeue" << 'SH'
set -o pipefail
format="--format=%i"$'\037'"%T"$'\037'"%U"$'\037'"%V"$'\037'"%Z"$'\037'"%k"$'\037'"%o"
user=""
case "$*" in
  "--noheader --all --array --states=all $format") ;;
  "--noheader --all --array --states=all --user=$(id -u) $format") user=$(id -u) ;;
  *) echo "squeue: unexpected arguments $*" >&2; exit 1 ;;
esac
env | grep -q '^SQUEUE_' && { echo "squeue: filtered by $(env | grep '^SQUEUE_')" >&2; exit 1; }
# Submit times are held against the tasks' start times, written in UTC.
[ "${TZ:-}" = UTC0 ] || { echo "squeue: asked for local times" >&2; exit 1; }
[ -z "${SLURM_TIME_FORMAT+set}" ] || { echo "squeue: times as $SLURM_TIME_FORMAT" >&2; exit 1; }
# --user leaves out the lines of other users' jobs as they stand in the case.
user=$user bash "$work/squeue.case" | if [ -n "$user" ]; then awk -F '|' -v u="$user" '$3 !~ /^[0-9]+$/ || $3 == u'; else cat; fi |
  tr '|' '\037'
SH
cat >> "$work/bin/sbatch" << 'SH'
{ printf '%s\n' "$@"; echo "QUORVEL_ARRAY=$QUORVEL_ARRAY"; } > "$work/sbatch.args"
job=$(($(cat "$work/jobs" 2> /dev/null || echo 99) + 1))
echo $job > "$work/jobs"
comment="(null)" indices=""
while [[ $1 == -* ]]; do
  case $1 in
    --comment=*) comment=${1#*=} ;;
    --array=*) indices=${1#*=} ;;
  esac
  shift
done
for range in ${indices//,/ }; do
  for ((i = ${range%-*}; i <= ${range#*-}; ++i)); do
    echo "${job}_$i|PENDING|$(id -u)|$(TZ=UTC0 date +%FT%T)|$PWD|$comment|$*" >> "$work/queue"
  done
done
echo "Submitted batch job $job"
SH
chmod +x "$work/bin/squeue" "$work/bin/sbatch"
export PATH="$work/bin:$PATH"
: > "$work/squeue.case"
# squeue's user column of the user's own jobs.
me=$(id -u)

# settings NAME BASE_INP START END TASK_HOURS [PROGRAM]: $work/NAME.conf,
# whose tasks write under "$work/NAME out".
settings() {
  printf 'QUORVEL=%q\nBASE_INP=%q\nRANGE_START=%s\nRANGE_END=%s\nTASK_HOURS=%s\nOUT_ROOT=%q\n' \
    "${6:-$work/quorvel}" "$2" "$3" "$4" "$5" "$work/$1 out" > "$work/$1.conf"
}

# task NAME INDEX [NAME=VALUE ...]: the task as Slurm starts it, in the
# environment given as well; its exit status.
task() {
  local name=$1 index=$2
  shift 2
  env "$@" SLURM_ARRAY_TASK_ID="$index" SLURM_CPUS_PER_TASK=2 bash "$root/scripts/slurm/quorvel_array.sbatch" \
    "$work/$name.conf" >> "$work/$name.tasks" 2>&1
}

# whole BASE_INP START END FOLDER [NAME=VALUE ...]: one run of the range into
# FOLDER (path_out set by its own means, not the recipe's), in the
# environment given as well.
whole() {
  mkdir -p "$4"
  sed "s|^path_out=.*|path_out= \"$4/\"|" "$1" > "$4/whole.inp"
  env "${@:5}" "$quorvel" "$4/whole.inp;$2;$3;" 2> "$4/err" || fail "one run of $1 over $2 to $3: $(cat "$4/err")"
}

# Detection lines without the window column (Wave_C), sorted.
events() { tail -n +5 "$1" | sed 's/ "[^"]*" "/ "/' | sort; }

# The example's parameter file as each case edits it.
base() {
  case $2 in
    plain) cp examples/MatchLoc.inp "$1" ;;
    t_load*) sed "s/^len_fft=.*/t_load= ${2#t_load }/" examples/MatchLoc.inp > "$1" ;;
    # Comment lines of every kind between the first three data lines, a
    # byte-order mark, CRLF line ends.
    commented)
      {
        printf '\357\273\277# after a byte-order mark\r\n'
        awk '{ printf "%s\r\n", $0 }
             NR == 4 || NR == 5 { printf "\r\n\t\r\n  ! a\r\n/ b\r\n%% c\r\n* d\r\n\001 e\r\n" }' examples/MatchLoc.inp
      } > "$1" ;;
    # Lines whose first non-blank is NUL or another control character,
    # between path_templ and path_out.
    control)
      {
        sed -n 1,4p examples/MatchLoc.inp
        printf '\000 a\n \t\000\n\037 b\n\033[1m c\n'
        sed -n 5p examples/MatchLoc.inp
        printf '\000\n'
        sed -n '6,$p' examples/MatchLoc.inp
      } > "$1" ;;
  esac
}

echo "== the example's range, a task per hour, joined against one run =="
# name | the example's parameter file | how the joined catalogue compares |
# the environment of the tasks and the one run besides
for row in "hour_windows|plain|bytes|" \
  "windows_of_t_load_meeting_at_the_hour|t_load 1300|bytes|" \
  "comment_lines_bom_crlf|commented|bytes|" \
  "lines_beginning_with_nul_or_control|control|bytes|" \
  "display_of_an_ssh_session|plain|bytes|DISPLAY=:99 WAYLAND_DISPLAY=wayland-9 QT_QPA_PLATFORM=xcb" \
  "windows_of_t_load_across_the_hour|t_load 2500|events|"; do
  IFS='|' read -r name edit compare environment <<< "$row"
  read -r -a environment <<< "$environment"
  base "$work/$name.inp" "$edit"
  settings "$name" "$work/$name.inp" 2019010100 2019010102 1
  whole "$work/$name.inp" 2019010100 2019010102 "$work/$name whole" "${environment[@]}"
  [ "$("$array" array "$work/$name.conf")" = 0-1 ] || fail "$name: --array is not 0-1"
  : > "$work/runs"
  : > "$work/displays"
  for i in 0 1; do task "$name" "$i" "${environment[@]}" || fail "$name: task $i ended with $?: $(cat "$work/$name.tasks")"; done
  out="$work/$name out"
  expected="2 $out/2019010100_2019010101/MatchLoc.inp;2019010100;2019010101;
2 $out/2019010101_2019010102/MatchLoc.inp;2019010101;2019010102;"
  [ "$(cat "$work/runs")" = "$expected" ] || fail "$name: the runs were $(cat "$work/runs")"
  # A batch task needs no window.
  [ -s "$work/displays" ] && fail "$name: a task was given a display: $(cat "$work/displays")"
  "$array" check "$work/$name.conf" > /dev/null || fail "$name: check finds a task not completed"
  "$array" join "$work/$name.conf" "$work/$name.eqt" || fail "$name: join failed"
  one="$work/$name whole/ML_detect.eqt"
  [ "$(grep -c '^2019' "$one")" = 5 ] || fail "$name: one run catalogued $(grep -c '^2019' "$one") events, not 5"
  case $compare in
    bytes) cmp "$one" "$work/$name.eqt" || fail "$name: the joined catalogue is not one run's" ;;
    events)
      # Windows not meeting at the task border are other windows: the same
      # events, named by other windows and in another order.
      cmp <(head -n 4 "$one") <(head -n 4 "$work/$name.eqt") || fail "$name: headers differ"
      cmp <(events "$one") <(events "$work/$name.eqt") || fail "$name: the joined events are not one run's"
      cmp -s "$one" "$work/$name.eqt" && fail "$name: the windows were expected to differ" ;;
  esac
done

echo "== a task that failed, named, rerun once mended: no line twice =="
cp -r examples/continuous "$work/continuous"
sed "s|^path_cont=.*|path_cont= \"$work/continuous/\"|" examples/MatchLoc.inp > "$work/stray.inp"
whole "$work/stray.inp" 2019010100 2019010102 "$work/stray whole"
# A stray file among the data of 01h fails the tasks that read it: both, since
# the task of 00h reads the start of 01h for its last origins.
echo 0123456789abcdef > "$work/continuous/2019010101.XX.KAN.BHZ.md5"
settings stray "$work/stray.inp" 2019010100 2019010102 1
for i in 0 1; do
  task stray "$i"
  [ $? = 3 ] || fail "stray: task $i did not end with status 3"
done
checked=$("$array" check "$work/stray.conf")
[ $? = 1 ] || fail "stray: check did not fail"
grep -q '^task 1 (2019010101 to 2019010102): status 3: Run stopped: .*2019010101.XX.KAN.BHZ.md5' <<< "$checked" ||
  fail "stray: check does not name task 1's status and line: $checked"
grep -q -- ' submit .*--array=0-1$' <<< "$checked" || fail "stray: check does not give --array=0-1: $checked"
[ -s "$work/stray out/2019010101_2019010102/ML_detect.eqt" ] || fail "stray: the failed task catalogued nothing"
err=$("$array" join "$work/stray.conf" "$work/stray.eqt" 2>&1) && fail "stray: join went on after a failed task"
[[ $err == *"($(printf 'quorvel_array.sh check %q' "$work/stray.conf") names each task)"* ]] || fail "stray: join says $err"
[ -e "$work/stray.eqt" ] && fail "stray: a refused join wrote its catalogue"
rm "$work/continuous/2019010101.XX.KAN.BHZ.md5"
for i in 0 1; do task stray "$i" || fail "stray: the rerun of task $i ended with $?"; done
"$array" check "$work/stray.conf" > /dev/null || fail "stray: check fails after the rerun"
"$array" join "$work/stray.conf" "$work/stray.eqt" || fail "stray: join failed"
cmp "$work/stray whole/ML_detect.eqt" "$work/stray.eqt" || fail "stray: the rerun's join is not one run's catalogue"
"$array" join "$work/stray.conf" "$work/stray.eqt" 2> /dev/null && fail "stray: join wrote over its catalogue"

echo "== a task whose hours hold no data file is a gap, as in one run =="
settings gap examples/MatchLoc.inp 2019010100 2019010103 2
whole examples/MatchLoc.inp 2019010100 2019010103 "$work/gap whole"
[ "$("$array" hours "$work/gap.conf" 1)" = "2019010102 2019010103" ] || fail "gap: the last task is not cut at the end"
task gap 0 || fail "gap: task 0 ended with $?"
task gap 1
[ $? = 1 ] || fail "gap: the task of no data did not end with status 1"
checked=$("$array" check "$work/gap.conf") || fail "gap: check fails on a gap: $checked"
grep -q '^task 1 (2019010102 to 2019010103): no data file, a gap$' <<< "$checked" || fail "gap: check says $checked"
"$array" join "$work/gap.conf" "$work/gap.eqt" || fail "gap: join failed"
cmp "$work/gap whole/ML_detect.eqt" "$work/gap.eqt" || fail "gap: the joined catalogue is not one run's"

# Hours without data at all: join says why it joins nothing.
settings nodata examples/MatchLoc.inp 2019010200 2019010202 1
for i in 0 1; do task nodata "$i"; done
err=$("$array" join "$work/nodata.conf" "$work/nodata.eqt" 2>&1)
[ $? = 1 ] || fail "nodata: join did not fail"
[[ $err == "quorvel_array: no task scanned anything: see path_cont, f_naming and the templates' channels ("*"): nothing joined" ]] ||
  fail "nodata: join says $err"

echo "== day files, a task per day =="
# The example's hour files named as day files: a window per day.
mkdir "$work/days"
for f in examples/continuous/*.sac; do
  name=${f##*/}
  cp "$f" "$work/days/h${name:8:2}_20190101${name:10}"
done
sed -e "s|^path_cont=.*|path_cont= \"$work/days/\"|" -e 's|^f_naming=.*|f_naming= YYYYMMDD.sta|' \
  examples/MatchLoc.inp > "$work/days.inp"
settings days "$work/days.inp" 2019010100 2019010300 24
whole "$work/days.inp" 2019010100 2019010300 "$work/days whole"
task days 0 || fail "days: task 0 ended with $?"
task days 1
[ $? = 1 ] || fail "days: the day without data did not end with status 1"
"$array" check "$work/days.conf" > /dev/null || fail "days: check fails"
"$array" join "$work/days.conf" "$work/days.eqt" || fail "days: join failed"
[ "$(grep -c '^2019' "$work/days.eqt")" = 5 ] || fail "days: the joined catalogue does not hold the 5 events"
cmp "$work/days whole/ML_detect.eqt" "$work/days.eqt" || fail "days: the joined catalogue is not one run's"

echo "== day files and a range that ends inside a day: said at once, no rerun advised =="
# One run over the range scans its last 12 hours in its last window; a task
# of those 12 hours holds no window.
cp "$work/days.inp" "$work/short_day.inp"
settings short_day "$work/short_day.inp" 2019010100 2019010212 24
whole "$work/short_day.inp" 2019010100 2019010212 "$work/short_day whole"
err=$("$array" array "$work/short_day.conf" 2>&1)
[ $? = 1 ] || fail "short_day: array gave indices: $err"
[[ $err == *"task 1 (2019010200 to 2019010212): it spans 12 hours, less than a window of day files"* ]] ||
  fail "short_day: array says $err"
task short_day 0 || fail "short_day: task 0 ended with $?"
# Before the task ran, and after the program refused it.
for ran in no yes; do
  if [ $ran = yes ]; then
    task short_day 1
    [ $? = 1 ] || fail "short_day: the task of 12 hours did not end with status 1"
  fi
  checked=$("$array" check "$work/short_day.conf")
  [ $? = 1 ] || fail "short_day, ran $ran: check passed"
  [[ $checked == "task 1 (2019010200 to 2019010212): it spans 12 hours, less than "*": no rerun can succeed
1 of 2 tasks holds no whole window: no rerun can succeed; see quorvel_array.sh array "* ]] ||
    fail "short_day, ran $ran: check says $checked"
done
err=$("$array" join "$work/short_day.conf" "$work/short_day.eqt" 2>&1)
[[ $err == *"1 of 2 tasks holds no whole window"*"nothing joined" ]] || fail "short_day: join says $err"
# Windows shorter than the day mended in the settings: the refused task is
# one to rerun now, and its rerun completes the range.
sed -i 's/^len_fft=.*/len_fft= 14, t_load= 3700/' "$work/short_day.inp"
[ "$("$array" array "$work/short_day.conf")" = 0-1 ] || fail "short_day, mended: array refuses"
checked=$("$array" check "$work/short_day.conf")
[[ $checked == "task 1 (2019010200 to 2019010212): status 1: Run not started: "*" holds no window of 86400 s"*"
1 of 2 tasks did not complete; rerun them: $(printf '%q submit %q' "$array" "$work/short_day.conf") --array=1" ]] ||
  fail "short_day, mended: check says $checked"
task short_day 1
"$array" check "$work/short_day.conf" > /dev/null || fail "short_day, mended: the rerun did not complete the range"
# A range shorter than the day: one run over it is refused too.
cp "$work/days.inp" "$work/half_day.inp"
settings half_day "$work/half_day.inp" 2019010100 2019010112 24
err=$("$array" array "$work/half_day.conf" 2>&1)
[[ $? = 1 && $err == *"it spans 12 hours, less than a window of day files"*"; one run over the range is refused alike: make the range 24 hours or more" ]] ||
  fail "half_day: array says $err"
# Whether a task holds a window is the program's to say: array refuses
# settings whose shortest task the program refuses so, as it reads line 15
# (later keys win; an FFT exponent's own seconds leave the windows to the
# files), and settings of numbered files, which the program refuses for
# every task's hours.
# f_naming | line 15 | start end hours | the shortest task's hours
for row in "YYYYMMDD.sta|len_fft= 14|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYY_MM_DD.sta|len_fft= 14|2019010100 2019010300 12|2019010100 2019010112" \
  "YYYYMMDD.sta|len_fft= 864000|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDD.sta|len_fft= 14|2019010100 2019010300 24|2019010200 2019010300" \
  "YYYYMMDD.sta|t_load= 1900|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDD.sta|len_fft= 19000|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDD.sta|len_fft= 14, len= 36000|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDD.sta|len= 36000, len_fft= 14|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDD.sta|len_fft= 36000, len= 14|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDD.sta|t_load= 1|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDD.sta|len_fft= 14, t_load= 0|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDD.sta|len_fft= 14, t_load= -5|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDD.sta|t_load= 86399|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDD.sta|len_fft= 00000000000000000000000000000000000000000000000000000000000000036000|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDD.sta|len_fft= 30|2019010100 2019010212 24|2019010200 2019010212" \
  "\"YYYYMMDD\" .sta|len_fft= 14|2019010100 2019010212 24|2019010200 2019010212" \
  "YYYYMMDDHH.sta|len_fft= 14|2019010100 2019010101 1|2019010100 2019010101" \
  "yyyymmdd.sta|len_fft= 14|2019010100 2019010212 24|2019010200 2019010212" \
  "sta|len_fft= 14|2019010100 2019010102 1|2019010100 2019010101"; do
  IFS='|' read -r naming length range shortest <<< "$row"
  read -r start end task_hours <<< "$range"
  sed -e "s|^f_naming=.*|f_naming= $naming|" -e "s|^len_fft=.*|$length|" -e "s|^path_out=.*|path_out= \"$work/\"|" \
    examples/MatchLoc.inp > "$work/window.inp"
  settings window "$work/window.inp" "$start" "$end" "$task_hours"
  program=$("$quorvel" "$work/window.inp;${shortest% *};${shortest#* };" 2>&1)
  err=$("$array" array "$work/window.conf" 2>&1)
  got=$?
  if [[ $program == *" holds no window of "* ]]; then
    [[ $got = 1 && $err == *"(${shortest% *} to ${shortest#* }): it spans "* ]] || fail "$row: array says $err"
  elif [[ $program == *" names no date pattern "* ]]; then
    [[ $got = 1 && $err == *"f_naming \"$naming\" names numbered files (no date pattern): numbered files are not split"* ]] ||
      fail "$row: array says $err"
  else
    [ $got = 0 ] || fail "$row: array refused what the program takes ($program): $err"
  fi
done
# Numbered files: every task would be refused, and check advises no rerun.
checked=$("$array" check "$work/window.conf" 2>&1)
[[ $? = 1 && $checked == *"numbered files are not split"* ]] || fail "numbered files: check says $checked"

echo "== how each task ended, and the indices to rerun =="
# A wrapper's note on standard error (a container runtime, a module system)
# does not change how a task ended: its exit status decides.
cat > "$work/stub" << 'SH'
#!/bin/bash
case $SLURM_ARRAY_TASK_ID in
  1) echo "Run lost output: one line" >&2; exit 4 ;;
  2) kill -TERM "$PPID" ;;  # the scheduler ending the task at its time limit
  5) echo "Run stopped: another line" >&2; exit 3 ;;
  6) echo "note: a wrapper's" >&2; exit 0 ;;
  7) echo "note: a wrapper's" >&2
     echo "Run not started: ${1%%;*}: no data file in d/ matches YYYYMMDDHH.sta over 2019010107 to 2019010108" >&2
     exit 1 ;;
  8) echo "Run not started: ${1%%;*}: no template channel pairs with the data in d/ over 2019010108 to 2019010109: template channels XX.KAN.BHE; data channels XX.KAN.HHE (see d/ML.log)" >&2
     exit 1 ;;
  9) echo "Run not started: ${1%%;*}: no template trace can pair with the data in d/ over 2019010109 to 2019010110: of 3 template traces, 3 too short" >&2
     exit 1 ;;
esac
SH
chmod +x "$work/stub"
settings ended examples/MatchLoc.inp 2019010100 2019010110 1 "$work/stub"
for i in 0 1 2 4 5 6 7 8 9; do { task ended "$i" SLURM_ARRAY_JOB_ID=77; } 2> /dev/null; done  # no "Terminated" of task 2
status2="$work/ended out/2019010102_2019010103/status"
started=$(cat "$status2")
[[ $started == "started on "*", job 77_2" ]] || fail "ended: task 2's status says $started"
# The lines of the tasks that did not complete, as their folders say.
t1="task 1 (2019010101 to 2019010102): status 4: Run lost output: one line"
t2="task 2 (2019010102 to 2019010103): $started"
t3="task 3 (2019010103 to 2019010104): never started"
t5="task 5 (2019010105 to 2019010106): status 3: Run stopped: another line"
gaps="task 7 (2019010107 to 2019010108): no data file, a gap
task 8 (2019010108 to 2019010109): nothing scanned: no template channel pairs with the data in d/ over 2019010108 to 2019010109: template channels XX.KAN.BHE; data channels XX.KAN.HHE (see d/ML.log)"
t9="task 9 (2019010109 to 2019010110): status 1: Run not started: $work/ended out/2019010109_2019010110/MatchLoc.inp: no template trace can pair with the data in d/ over 2019010109 to 2019010110: of 3 template traces, 3 too short"
# ended_case WHAT SQUEUE WANT [NAME=VALUE ...]: check, with squeue doing
# SQUEUE (a script) and the environment given as well, says WANT.
ended_case() {
  # Killed an hour ago: not a task that started as squeue was asked.
  touch -d '1 hour ago' "$status2"
  printf '%s\n' "$2" > "$work/squeue.case"
  checked=$(cd "${from:-.}" && env "${@:4}" "$array" check "$work/ended.conf")
  [ $? = 1 ] || fail "ended, $1: check did not fail"
  [ "$checked" = "$3" ] || fail "ended, $1: check says
$checked"
  printf '%s\n' "$started" > "$status2"
}
# Pasted as it stands: paths quoted as the shell takes them.
# Another settings file, whose arrays write other folders: none of these
# settings'.
settings other examples/MatchLoc.inp 2019010100 2019010110 1 "$work/stub"
rerun="did not complete; rerun them: $(printf '%q submit %q' "$array" "$work/ended.conf") --array"
never_ended="never ended: Slurm no longer holds job 77_2 (cancelled, out of time, or its node lost: sacct -j 77_2 says which, where the cluster keeps accounting)"
# The lines where Slurm holds no job of any task.
none_held="$t1
$t2, $never_ended
$t3
$t5
$gaps
$t9
5 of 10 tasks $rerun=1-3,5,9"
ended_case "Slurm holds none" true "$none_held"
# Task 2 runs and task 3 waits; another array waits to run its task 3 of
# other settings. A rerun would start each a second time in its folder.
script="$root/scripts/slurm/quorvel_array.sbatch"
ended_case "Slurm holds tasks 2 and 3" "echo '78_3|PENDING|$me|2019-01-01T00:00:00|$root|(null)|$script $work/other.conf'
echo '77_3|PENDING|$me|2019-01-01T00:00:00|$work|(null)|$script ended.conf'
echo '77_2|RUNNING|$me|2019-01-01T00:00:00|$root|(null)|$script $work/ended.conf'" "$t1
$t2, still running (squeue: job 77_2 RUNNING)
task 3 (2019010103 to 2019010104): waits to start (squeue: job 77_3 PENDING)
$t5
$gaps
$t9
2 of 10 tasks are held by Slurm, running or waiting to: check again once they have ended
3 of 10 tasks $rerun=1,5,9"
# Reruns submitted by submit wait, whatever their batch script takes: a
# task cancelled, one that failed, one that never started; and another
# array's task 9 of other settings, marked so.
: > "$work/queue"
(cd "$work" && "$array" submit ended.conf --array=1-3 > /dev/null) || fail "ended: submit failed"
(cd "$work" && "$array" submit ended.conf --array=5 > /dev/null) || fail "ended: submit failed"
echo "9_9|PENDING|$me|2019-01-01T00:00:00|$work|quorvel_array $work/other.conf|$script $work/ended.conf" >> "$work/queue"
sed -i 's/|[^|]*$/|own.sbatch/' "$work/queue"  # a batch script that names its settings itself
ended_case "reruns submitted, waiting" "cat '$work/queue'" "$t1; a rerun waits to start (squeue: job 100_1 PENDING)
$t2; a rerun waits to start (squeue: job 100_2 PENDING)
task 3 (2019010103 to 2019010104): waits to start (squeue: job 100_3 PENDING)
$t5; a rerun waits to start (squeue: job 101_5 PENDING)
$gaps
$t9
4 of 10 tasks are held by Slurm, running or waiting to: check again once they have ended
1 of 10 tasks $rerun=9"
# The lines where task 2 alone is held, named as given.
task2_held() {
  echo "$t1
$1
$t3
$t5
$gaps
$t9
1 of 10 tasks is held by Slurm, running or waiting to: check again once they have ended
4 of 10 tasks $rerun=1,3,5,9"
}
# Task 2's job requeued once its node was lost (which sets its submit time
# anew), marked with these settings, with a copy of them (the range
# extended into the same folders, checked under the first) or with
# settings renamed since (held all the same, but it fails as it starts);
# its id given again to another array's task, of settings that write other
# folders, once Slurm lost its state.
sed 's/^RANGE_END=.*/RANGE_END=2019010112/' "$work/ended.conf" > "$work/extended.conf"
for marked in ended.conf extended.conf; do
  ended_case "task 2 requeued, marked $marked" "echo '77_2|PENDING|$me|2099-01-01T00:00:00|$work|quorvel_array $marked|own.sbatch'" "$(task2_held "$t2, waits to start again (squeue: job 77_2 PENDING)")"
done
lost=$(printf %q "$work/renamed.conf")
ended_case "task 2 requeued, marked renamed.conf" "echo '77_2|PENDING|$me|2099-01-01T00:00:00|$work|quorvel_array renamed.conf|own.sbatch'" "$(task2_held "$t2, waits to start again (squeue: job 77_2 PENDING), but will fail to start: its settings file $lost is gone, cannot be read or took over 10 s to read; rerun the task once that job has ended")"
ended_case "task 2's job id given again" "echo '77_2|RUNNING|$me|2099-01-01T00:00:00|$work|quorvel_array other.conf|own.sbatch'" "$t1
$t2, never ended: Slurm holds no job of it (job 77_2 is now one of settings that write other folders: ids start again where Slurm lost its state, and a job reads its settings as it starts)
$t3
$t5
$gaps
$t9
5 of 10 tasks $rerun=1-3,5,9"
# The job that started task 2 runs on, whatever settings file it was marked
# with: a copy into the same folders, on a node whose clock is behind (the
# task's start before its submit time), or settings since renamed (held on
# the safe side) or since replaced in place by other folders'. Times are
# asked as ISO, whatever format the user's environment names.
for row in "extended.conf|2099-01-01T00:00:00|" \
  "renamed.conf|2019-01-01T00:00:00|; its settings file $lost is gone, cannot be read or took over 10 s to read: held all the same, on the safe side" \
  "other.conf|2019-01-01T00:00:00|"; do
  IFS='|' read -r marked submitted note <<< "$row"
  ended_case "task 2's job marked $marked" "echo '77_2|RUNNING|$me|$submitted|$work|quorvel_array $marked|own.sbatch'" "$(task2_held "$t2, still running (squeue: job 77_2 RUNNING)$note")" SLURM_TIME_FORMAT=relative
done
# Task 3 never started: its job waits under a copy of these settings, under
# one whose range starts two hours later (its task 1 writes task 3's
# folder), or under settings renamed since, with which it will fail to
# start.
for row in "77_3|extended.conf|" "88_1|shifted.conf|" \
  "77_3|renamed.conf|, but will fail to start: its settings file $lost is gone, cannot be read or took over 10 s to read; rerun the task once that job has ended"; do
  IFS='|' read -r id marked note <<< "$row"
  sed 's/^RANGE_START=.*/RANGE_START=2019010102/' "$work/ended.conf" > "$work/shifted.conf"
  ended_case "task 3 waits, marked $marked" "echo '$id|PENDING|$me|2019-01-01T00:00:00|$work|quorvel_array $marked|own.sbatch'" "$t1
$t2, $never_ended
task 3 (2019010103 to 2019010104): waits to start (squeue: job $id PENDING)$note
$t5
$gaps
$t9
1 of 10 tasks is held by Slurm, running or waiting to: check again once they have ended
4 of 10 tasks $rerun=1-2,5,9"
done
# Another user's jobs hold none of these tasks where they name other
# settings (gone, or in a folder this user cannot read: never looked up),
# nor do the user's own waiting to write another folder: another
# OUT_ROOT's, or one of two hours in these folders.
sed 's/^TASK_HOURS=.*/TASK_HOURS=2/' "$work/ended.conf" > "$work/two_hours.conf"
ended_case "another user's tasks 1 and 3, settings gone" "echo '900_1|PENDING|$((me + 1))|2019-01-01T00:00:00|/home/bob|quorvel_array /home/bob/gone.conf|own.sbatch'
echo '900_3|RUNNING|$((me + 1))|2019-01-01T00:00:00|/home/bob|quorvel_array /home/bob/gone.conf|own.sbatch'
echo '901_2|RUNNING|$((me + 1))|2019-01-01T00:00:00|/home/bob|(null)|own.sbatch $work/ended.conf.old'
echo '902_3|PENDING|$me|2019-01-01T00:00:00|$work|quorvel_array other.conf|own.sbatch'
echo '903_1|PENDING|$me|2019-01-01T00:00:00|$work|quorvel_array two_hours.conf|own.sbatch'" "$none_held"
# A colleague's job of these very settings (a shared project's) holds the
# task of its index: marked with their path, as text ('.', '..' and
# repeated '/' undone, relative ones from its folder), or given it as the
# batch script's argument.
for row in "quorvel_array $work/./sub/..//ended.conf|own.sbatch" "quorvel_array ended.conf|own.sbatch" \
  "(null)|$script ../$(basename "$work")/ended.conf"; do
  ended_case "another user's task 2 of these settings: $row" "echo '401_2|RUNNING|$((me + 1))|2019-01-01T00:00:00|$work|$row'" \
    "$(task2_held "$t2; a rerun is running (squeue: job 401_2 RUNNING)")"
done
# A line break in a field of another user's job (a folder named so) makes
# what follows look like a line of the user's own job: it is no job of
# theirs, and its settings are never read.
printf 'touch %q\n' "$work/pwned" > "$work/evil.conf"
ended_case "a line of one's own inside another user's job" "[ -n \"\$user\" ] || printf '%s\n' '906_1|RUNNING|$((me + 1))|2019-01-01T00:00:00|/home/bob|(null)|own.sbatch /home/bob/a' '906_2|RUNNING|$me|2019-01-01T00:00:00|$work|quorvel_array $work/evil.conf|own.sbatch'" "$none_held"
[ ! -e "$work/pwned" ] || fail "a line inside another user's job: its settings were read"
# Whoever's job the status file names holds the task (a colleague's rerun
# started it), whatever settings it names.
ended_case "task 2's job is another user's" "echo '77_2|RUNNING|$((me + 1))|2019-01-01T00:00:00|/home/bob|quorvel_array /home/bob/x.conf|own.sbatch'" \
  "$(task2_held "$t2, still running (squeue: job 77_2 RUNNING)")"
# A job reads its settings in its own folder, as its task does: a copy
# that changes into its own folder's parent (a relative OUT_ROOT taken from
# there), submitted from elsewhere, writes these folders; one whose OUT_ROOT
# names $PWD writes its own folder's, not these, wherever check runs.
mkdir -p "$work/cd"
{ echo 'cd "$(dirname "${BASH_SOURCE[0]}")/.."'; sed 's/^RANGE_END=.*/RANGE_END=2019010112/; s/^OUT_ROOT=.*/OUT_ROOT="ended out"/' "$work/ended.conf"; } > "$work/cd/up.conf"
sed 's/^OUT_ROOT=.*/OUT_ROOT="$PWD\/ended out"/' "$work/ended.conf" > "$work/cd/pwd.conf"
waits3="$t1
$t2, $never_ended
task 3 (2019010103 to 2019010104): waits to start (squeue: job 300_3 PENDING)
$t5
$gaps
$t9
1 of 10 tasks is held by Slurm, running or waiting to: check again once they have ended
4 of 10 tasks $rerun=1-2,5,9"
ended_case "task 3 waits under settings that change folder" "echo '300_3|PENDING|$me|2019-01-01T00:00:00|/|quorvel_array $work/cd/up.conf|own.sbatch'" "$waits3"
from=$work ended_case "another folder's job of settings that name \$PWD" "echo '300_2|RUNNING|$me|2019-01-01T00:00:00|$work/cd|quorvel_array pwd.conf|own.sbatch'" "$none_held"
# One copy of the settings, with a relative OUT_ROOT, submitted from two
# folders: each job's own folder says where it writes, whichever squeue
# lists first.
sed 's/^RANGE_END=.*/RANGE_END=2019010112/; s/^OUT_ROOT=.*/OUT_ROOT="ended out"/' "$work/ended.conf" > "$work/relative.conf"
ended_case "one copy submitted from two folders" "echo '299_3|PENDING|$me|2019-01-01T00:00:00|$work/cd|quorvel_array $work/relative.conf|own.sbatch'
echo '300_3|PENDING|$me|2019-01-01T00:00:00|$work|quorvel_array $work/relative.conf|own.sbatch'" "$waits3"
# A copy whose OUT_ROOT goes through a folder not made yet and back ('..'):
# mkdir -p makes it, and the task's folder is then these.
{ sed '/^OUT_ROOT=/d; s/^RANGE_END=.*/RANGE_END=2019010112/' "$work/ended.conf"; printf 'OUT_ROOT=%q\n' "$work/not made/../ended out"; } > "$work/dots.conf"
ended_case "task 3 waits under an OUT_ROOT through '..'" "echo '300_3|PENDING|$me|2019-01-01T00:00:00|$work|quorvel_array dots.conf|own.sbatch'" "$waits3"
# Settings of another array of the user's that take long to read (a mount
# gone dead) are given 10 s, then taken as settings that cannot be read:
# the task is held on the safe side.
{ echo 'sleep 20'; sed 's/^RANGE_END=.*/RANGE_END=2019010112/' "$work/ended.conf"; } > "$work/slow.conf"
start=$(date +%s)
ended_case "task 3 waits under settings slow to read" "echo '300_3|PENDING|$me|2019-01-01T00:00:00|$work|quorvel_array slow.conf|own.sbatch'" "${waits3/"job 300_3 PENDING)"/"job 300_3 PENDING), but will fail to start: its settings file $(printf %q "$work/slow.conf") is gone, cannot be read or took over 10 s to read; rerun the task once that job has ended"}"
(($(date +%s) - start < 15)) || fail "settings slow to read: check took $(($(date +%s) - start)) s"
# Where squeue cannot answer, no task that did not complete is to rerun: a
# rerun of any may wait or run.
undecided() {
  echo "$t1; Slurm may hold a job of it, running or waiting: $1
$t2; Slurm may hold a job of it, running or waiting: $1
$t3; Slurm may hold a job of it, running or waiting: $1
$t5; Slurm may hold a job of it, running or waiting: $1
$gaps
$t9; Slurm may hold a job of it, running or waiting: $1
5 of 10 tasks did not complete and may still run or wait to: check again once squeue answers (a rerun beside a running task removes the catalogue it writes)"
}
down="slurm_load_jobs error: Unable to contact slurm controller (connect failure)"
ended_case "squeue cannot answer" "echo '$down' >&2; exit 1" "$(undecided "squeue failed: $down")"
# A wrapper's format, or a header alone, is no answer to the format asked.
ended_case "squeue answers in another format" "echo 'JOBID|STATE'" \
  "$(undecided 'squeue answered a line not of the format asked: "JOBID|STATE"')"
ended_case "squeue answers in fewer fields" "echo '77_2|RUNNING|$me|2019-01-01T00:00:00|$work|own.sbatch'" \
  "$(undecided "squeue answered a line not of the format asked: \"77_2|RUNNING|$me|2019-01-01T00:00:00|$work|own.sbatch\"")"
# A line break in another user's work folder splits their job over two
# lines of everyone's listing: the job may hold a task, so no answer.
ended_case "another user's folder with a line break" "[ -n \"\$user\" ] || printf '%s\n' '5_1|RUNNING|$((me + 1))|2019-01-01T00:00:00|/home/bo' 'b|(null)|own.sbatch x'" \
  "$(undecided "squeue answered a line not of the format asked: \"5_1|RUNNING|$((me + 1))|2019-01-01T00:00:00|/home/bo\"")"
# One that has ended, or is no array task, holds none of these: what its
# line break leaves is passed over.
ended_case "another user's ended or plain job with a line break" "[ -n \"\$user\" ] || printf '%s\n' '5_1|COMPLETED|$((me + 1))|2019-01-01T00:00:00|/home/bo' 'b|(null)|own.sbatch x' '6|RUNNING|$((me + 1))|2019-01-01T00:00:00|/home/bo' 'b|quorvel_array|'" "$none_held"
# The user's squeue filters are no filters of check's: task 2 runs in a
# partition they leave out.
ended_case "SQUEUE_ filters in the environment" "echo '77_2|RUNNING|$me|2019-01-01T00:00:00|$work|quorvel_array ended.conf|own.sbatch'" "$(task2_held "$t2, still running (squeue: job 77_2 RUNNING)")" SQUEUE_STATES=RUNNING SQUEUE_PARTITION=debug SQUEUE_FORMAT=%i
# What a task writes while squeue is asked is what counts.
ended_case "task 2 ends as squeue is asked" "printf '0\\n' > '$status2'" "$t1
$t3
$t5
$gaps
$t9
4 of 10 tasks $rerun=1,3,5,9"
ended_case "task 2 starts again as squeue is asked" "echo 'started on n at t, job 78_2' > '$status2'" "$(task2_held "task 2 (2019010102 to 2019010103): started on n at t, job 78_2, still running (started as squeue was asked)")"
# A completed task whose job is ending is completed; one with a rerun
# waiting is not.
ended_case "task 6's job ends, task 6 rerun waits" "echo '77_6|COMPLETING|$me|2019-01-01T00:00:00|$work|quorvel_array ended.conf|own.sbatch'
echo '77_0|PENDING|$me|2019-01-01T00:00:00|$work|quorvel_array ended.conf|own.sbatch'" "task 0 (2019010100 to 2019010101): completed; a rerun waits to start (squeue: job 77_0 PENDING)
$t1
$t2, $never_ended
$t3
$t5
$gaps
$t9
1 of 10 tasks is held by Slurm, running or waiting to: check again once they have ended
5 of 10 tasks $rerun=1-3,5,9"

echo "== a task run as a job step, or twice at once =="
# The sizing step runs a task under srun: a job of no array, which squeue
# lists by its own id.
{ task ended 2 SLURM_JOB_ID=55; } 2> /dev/null
array_started=$started
started=$(cat "$status2")
[[ $started == "started on "*", job 55" ]] || fail "job step: task 2's status says $started"
t2="task 2 (2019010102 to 2019010103): $started"
ended_case "task 2 as a job step, running" "echo '55|RUNNING|$me|2019-01-01T00:00:00|$work|(null)|/usr/bin/time'" "$(task2_held "$t2, still running (squeue: job 55 RUNNING)")"
ended_case "task 2 as a job step, cancelled" true "$t1
$t2, never ended: Slurm no longer holds job 55 (cancelled, out of time, or its node lost: sacct -j 55 says which, where the cluster keeps accounting)
$t3
$t5
$gaps
$t9
5 of 10 tasks $rerun=1-3,5,9"
# Run by hand outside Slurm: no job to look up, nor one to wait for.
started="started on n at 2019-01-01T00:00:00Z, job none_2"
t2="task 2 (2019010102 to 2019010103): $started"
printf '%s\n' "$started" > "$status2"
ended_case "task 2 run by hand" true "$t1
$t2, never ended, or still running: no Slurm job to look up in squeue
$t3
$t5
$gaps
$t9
1 of 10 tasks was started outside Slurm or before their job was recorded (task 2): rerun them once no run of them is left (ps, squeue --me)
4 of 10 tasks $rerun=1,3,5,9"
started=$array_started
t2="task 2 (2019010102 to 2019010103): $started"
printf '%s\n' "$started" > "$status2"
# A second run of a task while one runs (its index submitted twice) leaves
# the first's folder alone.
dir0="$work/ended out/2019010100_2019010101/"
printf 'a line of the running task\n' > "${dir0}ML_detect.eqt"
before=$(cat "${dir0}status" "${dir0}ML_detect.eqt")
err=$( (flock -n 9 && task ended 0 && cat "$work/ended.tasks") 9>> "${dir0}lock" 2>&1)
[[ $? != 0 ]] || fail "twice: the second run of task 0 ran"
[[ $(tail -n 1 "$work/ended.tasks") == *"task 0: another run of it holds $dir0"* ]] ||
  fail "twice: the second run says $(tail -n 1 "$work/ended.tasks") $err"
[ "$(cat "${dir0}status" "${dir0}ML_detect.eqt")" = "$before" ] || fail "twice: the second run changed the first's folder"
rm "${dir0}ML_detect.eqt"
# The task's shell killed alone (a task run by hand, a watchdog's SIGKILL)
# while its program runs on: the program holds the lock, so a second run is
# refused until it has ended, and its detections land in no other run's
# catalogue.
cat > "$work/lingers" << SH
#!/bin/bash
echo \$\$ > "$work/lingers.pid"
for ((i = 0; i < 300; ++i)); do [ -e "$work/lingers.go" ] && break; sleep 0.1; done
printf 'h1\nh2\nh3\nh4\nline of the first run\n' >> "\${1%%MatchLoc.inp;*}ML_detect.eqt"
SH
chmod +x "$work/lingers"
settings lingers examples/MatchLoc.inp 2019010100 2019010101 1 "$work/lingers"
rm -f "$work/lingers.pid" "$work/lingers.go"
SLURM_ARRAY_TASK_ID=0 "$array" task "$work/lingers.conf" > /dev/null 2>&1 &
shell=$!
for ((i = 0; i < 300; ++i)); do [ -s "$work/lingers.pid" ] && break; sleep 0.1; done
kill -KILL "$shell"
wait "$shell" 2> /dev/null
err=$(SLURM_ARRAY_TASK_ID=0 "$array" task "$work/lingers.conf" 2>&1)
[[ $? = 1 && $err == *"task 0: another run of it holds "* ]] || fail "lingers: a second run started beside the first's program: $err"
touch "$work/lingers.go"
for ((i = 0; i < 300; ++i)); do kill -0 "$(cat "$work/lingers.pid")" 2> /dev/null || break; sleep 0.1; done
[ "$(grep -c '^line' "$work/lingers out/2019010100_2019010101/ML_detect.eqt")" = 1 ] ||
  fail "lingers: the catalogue holds $(cat "$work/lingers out/2019010100_2019010101/ML_detect.eqt")"
SLURM_ARRAY_TASK_ID=0 "$array" task "$work/lingers.conf" > /dev/null 2>&1 || fail "lingers: no run once the first program ended"

echo "== submit: the range's tasks marked as the settings' =="
(cd "$work" && "$array" submit ended.conf --time=1:00 > /dev/null) || fail "submit failed"
want="--comment=quorvel_array $work/ended.conf
--array=0-9
--time=1:00
$root/scripts/slurm/quorvel_array.sbatch
ended.conf
$array
QUORVEL_ARRAY=$array"
[ "$(cat "$work/sbatch.args")" = "$want" ] || fail "submit gave sbatch $(cat "$work/sbatch.args")"
# sbatch --export=NONE passes on no QUORVEL_ARRAY: the task finds the script
# as the batch script's second argument, wherever it was submitted from.
mkdir -p "$work/elsewhere"
settings noenv "$root/examples/MatchLoc.inp" 2019010100 2019010101 1 "$work/stub"
(cd "$work/elsewhere" && env -i PATH="$PATH" SLURM_ARRAY_TASK_ID=0 bash "$root/scripts/slurm/quorvel_array.sbatch" \
  "$work/noenv.conf" "$array" > /dev/null 2>&1) || fail "a task without the submitting environment did not run"
# The settings' own batch script; the indices given; a comment of the
# user's would take the mark's place.
(cd "$work" && printf 'SBATCH_FILE=own.sbatch\n' | cat ended.conf - > own.conf &&
  : > own.sbatch && "$array" submit own.conf -a 3 > /dev/null) || fail "submit of own.sbatch failed"
[ "$(sed -n '2p;3p;4p' "$work/sbatch.args")" = "-a
3
own.sbatch" ] || fail "submit of own.sbatch gave sbatch $(cat "$work/sbatch.args")"
err=$(cd "$work" && "$array" submit ended.conf --comment=mine 2>&1)
[[ $? = 1 && $err == *"--comment is submit's own"* ]] || fail "submit took a comment: $err"
printf 'SBATCH_FILE=%q\n' "$work/none.sbatch" | cat "$work/ended.conf" - > "$work/none.conf"
err=$("$array" submit "$work/none.conf" 2>&1)
[[ $? = 1 && $err == *"the batch script $work/none.sbatch is no file (SBATCH_FILE)"* ]] || fail "submit of no batch script: $err"
# Settings no task of which can run are not submitted.
err=$("$array" submit "$work/window.conf" 2>&1)
[[ $? = 1 && $err == *"numbered files are not split"* ]] || fail "submit of numbered files: $err"

echo "== the hours of each task, and settings refused =="
# Hours are counted as the run argument counts them, not in local time.
export TZ=EST5EDT,M3.2.0,M11.1.0
# start end hours | --array | index: its hours (calendar facts)
for row in "2019123000 2020010112 24|0-2|1: 2019123100 2020010100" \
  "2019123000 2020010112 24|0-2|2: 2020010100 2020010112" \
  "2020022800 2020030200 24|0-2|1: 2020022900 2020030100" \
  "2018122400 2019011400 168|0-2|1: 2018123100 2019010700" \
  "2019010124 2019010900 168|0-0|0: 2019010200 2019010900" \
  "2019023000 2019030400 24|0-1|0: 2019030200 2019030300" \
  "2019080908 2019080910 1|0-1|1: 2019080909 2019080910" \
  "2019031000 2019031200 24|0-1|1: 2019031100 2019031200" \
  "2019010100 2029010100 87660|0-1|1: 2028123112 2029010100"; do
  IFS='|' read -r range indices hours <<< "$row"
  read -r start end task_hours <<< "$range"
  settings hours examples/MatchLoc.inp "$start" "$end" "$task_hours"
  [ "$("$array" array "$work/hours.conf")" = "$indices" ] || fail "$range: --array is not $indices"
  got=$("$array" hours "$work/hours.conf" "${hours%%:*}")
  [ "$got" = "${hours#*: }" ] || fail "$range: task ${hours%%:*} has hours $got, not ${hours#*: }"
done
# start end hours index | OUT_ROOT, taken from $work (empty: "refused out") |
# what the refusal says
for row in "2019010200 2019010200 24 0||is not after" \
  "2019130100 2019140100 24 0||no such month or day" \
  "2019010000 2019010200 24 0||no such month or day" \
  "2019010100 2019010200 0 0||no whole number of hours" \
  "2019010100 2019010200 87661 0||more than ten years (87660 hours)" \
  "2019010100 2019010200 9223372036854775807 0||more than ten years (87660 hours)" \
  "2019010100 2019010200 24 1||the range has tasks 0 to 0" \
  "2019010100 2019010200 24 0|a;b|may not hold" \
  "2019010100 2019010200 24 0| x|may not begin or end with a blank" \
  "2019010100 2019010200 24 0|x |may not begin or end with a blank" \
  "2019010100 2019010200 24 0|	x|may not begin or end with a blank"; do
  IFS='|' read -r given out_root says <<< "$row"
  read -r start end task_hours index <<< "$given"
  out_root=${out_root:-refused out}
  settings refused "$root/examples/MatchLoc.inp" "$start" "$end" "$task_hours"
  printf 'OUT_ROOT=%q\n' "$out_root" >> "$work/refused.conf"
  rm -rf "${work:?}/$out_root"
  err=$(cd "$work" && SLURM_ARRAY_TASK_ID=$index "$array" task "$work/refused.conf" 2>&1)
  [ $? = 1 ] || fail "$given, OUT_ROOT \"$out_root\": not refused"
  [[ $err == *"$says"* ]] || fail "$given, OUT_ROOT \"$out_root\": the refusal says $err"
  [ -e "$work/$out_root" ] && fail "$given, OUT_ROOT \"$out_root\": a refused task made its folder"
done
# A parameter file without a third data line has no path_out to replace.
printf 'path_templ= t/\n# a comment\npath_cont= c/\n' > "$work/short.inp"
settings short "$work/short.inp" 2019010100 2019010101 1
SLURM_ARRAY_TASK_ID=0 "$array" task "$work/short.conf" 2> /dev/null
[ $? = 1 ] || fail "short: a parameter file of two data lines was not refused"
checked=$("$array" check "$work/short.conf")
[[ $checked == *"status 1: quorvel_array: $work/short.inp cannot be read or has no third data line"* ]] ||
  fail "short: check says $checked"

echo "== the settings file, as it is named and written =="
# A settings file named without a slash is the one in the current folder,
# not one of that name on PATH.
mkdir -p "$work/cwd" "$work/decoy"
settings cwd/my examples/MatchLoc.inp 2019010100 2019010102 1
settings decoy/my examples/MatchLoc.inp 2018010100 2019010100 24
sed 's/$/\r/' "$work/cwd/my.conf" > "$work/cwd/crlf.conf"
# settings file as named | what array prints, or (status 1) what the refusal says
for row in "my.conf|0-1" "./my.conf|0-1" "crlf.conf|crlf.conf: line 1 ends in a carriage return"; do
  IFS='|' read -r named says <<< "$row"
  got=$(cd "$work/cwd" && PATH="$work/decoy:$PATH" "$array" array "$named" 2>&1)
  [[ $got == *"$says"* ]] || fail "settings file $named: array says $got"
done
# Settings that turn on errexit and pipefail (boilerplate at their top), over
# March hours: each command works as without them, and a task whose
# program fails writes how.
settings strict examples/MatchLoc.inp 2019030100 2019030102 1 "$work/stub"
sed -i '1i set -euo pipefail' "$work/strict.conf"
got=$("$array" array "$work/strict.conf" 2>&1)
[ "$got" = 0-1 ] || fail "strict settings: array says $got"
task strict 1 || :
[ "$(head -n 1 "$work/strict out/2019030101_2019030102/status" 2>&1)" = 4 ] || fail "strict settings: task 1 wrote $(cat "$work/strict out/2019030101_2019030102/status" 2>&1)"
: > "$work/squeue.case"
got=$("$array" check "$work/strict.conf" 2>&1)
[[ $got == *"2 of 2 tasks did not complete; rerun them: "*" --array=0-1" ]] || fail "strict settings: check says $got"

echo "== names that begin with '-' =="
# Neither the settings file, OUT_ROOT nor the catalogue is taken for an
# option of the commands they are given to.
mkdir -p "$work/dash"
printf 'QUORVEL=%q\nBASE_INP=%q\nRANGE_START=2019010100\nRANGE_END=2019010101\nTASK_HOURS=1\nOUT_ROOT=-out\n' \
  "$work/stub" "$root/examples/MatchLoc.inp" > "$work/dash/-e.conf"
sed 's/$/\r/' "$work/dash/-e.conf" > "$work/dash/-crlf.conf"
err=$(cd "$work/dash" && "$array" array -crlf.conf 2>&1)
[[ $? = 1 && $err == *"-crlf.conf: line 1 ends in a carriage return"* ]] || fail "dash: array of CR LF settings says $err"
(cd "$work/dash" && SLURM_ARRAY_TASK_ID=0 "$array" task -e.conf > /dev/null 2>&1) || fail "dash: the task failed"
[ "$(cat "$work/dash/-out/2019010100_2019010101/status" 2>&1)" = 0 ] || fail "dash: the task's folder is not -out"
printf '! a\n! b\n! c\nyyyy\nline 0\n' > "$work/dash/-out/2019010100_2019010101/ML_detect.eqt"
err=$(cd "$work/dash" && "$array" join -e.conf -cat.eqt 2>&1) || fail "dash: join says $err"
[ "$(tail -n 1 "$work/dash/-cat.eqt" 2>&1)" = "line 0" ] || fail "dash: -cat.eqt not joined"

echo "== a task rerun while the catalogues are joined =="
# Three completed tasks of a line each, joined while a task is rerun: the
# join's tail of task 1 stands in for the rerun.
settings race examples/MatchLoc.inp 2019010100 2019010103 1
header=$'! time zone:  0.00\n! h\n! \nyyyy'
mkdir -p "$work/hook"
# what happens as task 1 is read | the lines joined, or (status 1) what the refusal says
for row in "nothing|line 0 line 1 line 2" \
  "task 2 starts again|nothing joined" \
  "task 0 ran again|nothing joined"; do
  IFS='|' read -r rerun says <<< "$row"
  rm -rf "$work/race out" "$work/race.eqt"
  for i in 0 1 2; do
    dir="$work/race out/20190101$(printf %02d $i)_20190101$(printf %02d $((i + 1)))"
    mkdir -p "$dir"
    echo 0 > "$dir/status"
    printf '%s\nline %s\n' "$header" "$i" > "$dir/ML_detect.eqt"
  done
  # shellcheck disable=SC2016 # expanded by the hook
  case $rerun in
    nothing) hook=: ;;
    "task 2 starts again") hook='echo started > "$d/2019010102_2019010103/status"; rm "$d/2019010102_2019010103/ML_detect.eqt"' ;;
    "task 0 ran again") hook='rm "$d/2019010100_2019010101/ML_detect.eqt"; printf "%s\nline 0 again\n" "$header" > "$d/2019010100_2019010101/ML_detect.eqt"' ;;
  esac
  printf '#!/bin/bash\nd=%q header=%q\ncase "$*" in *2019010101_*) %s ;; esac\nexec %q "$@"\n' \
    "$work/race out" "$header" "$hook" "$(command -v tail)" > "$work/hook/tail"
  chmod +x "$work/hook/tail"
  err=$(PATH="$work/hook:$PATH" "$array" join "$work/race.conf" "$work/race.eqt" 2>&1)
  got=$?
  case $says in
    "nothing joined")
      [ $got = 1 ] || fail "race, $rerun: join ended with $got"
      [[ $err == *"$says"* ]] || fail "race, $rerun: join says $err"
      [ -e "$work/race.eqt" ] && fail "race, $rerun: a refused join wrote its catalogue" ;;
    *)
      [ $got = 0 ] || fail "race, $rerun: join ended with $got: $err"
      [ "$(grep '^line' "$work/race.eqt" | tr '\n' ' ')" = "$says " ] || fail "race, $rerun: joined $(cat "$work/race.eqt")" ;;
  esac
done
exit $status
