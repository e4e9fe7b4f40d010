#!/bin/bash
# A detection range spread over the tasks of a Slurm job array: one run per
# task, each in an output folder of its own (the catalogue's file lock is not
# to be trusted on a network filesystem), and the tasks' catalogues joined
# into the catalogue one run over the whole range writes.
#
#   quorvel_array.sh array SETTINGS          the --array indices of the range
#   quorvel_array.sh hours SETTINGS INDEX    the start and end hour of task INDEX
#   quorvel_array.sh task SETTINGS           runs task $SLURM_ARRAY_TASK_ID
#   quorvel_array.sh check SETTINGS          how each task ended; what to rerun
#   quorvel_array.sh join SETTINGS CATALOGUE the tasks' catalogues as one
#
# SETTINGS is a file of shell assignments (quorvel_array.conf beside this
# script is the bundled example's); named without a folder, the one in the
# current folder. Relative paths in it and in the
# parameter file are taken from the folder the commands start in: submit
# from there.
set -u

fail() {
  echo "quorvel_array: $*" >&2
  exit 1
}

# Seconds (UTC) of an hour YYYYMMDDHH. Hours of 24 and more and days past
# the month's end count on into the next days, as the program reads them.
hour_seconds() {
  [[ $1 =~ ^[0-9]{10}$ ]] || fail "$1: not an hour YYYYMMDDHH"
  local month=$((10#${1:4:2})) day=$((10#${1:6:2})) hour=$((10#${1:8:2})) first
  ((month >= 1 && month <= 12 && day >= 1)) || fail "$1: no such month or day"
  first=$(date -u -d "${1:0:4}-${1:4:2}-01 00:00 UTC" +%s) || fail "$1: no such date"
  echo $((first + (day - 1) * 86400 + hour * 3600))
}

hour_text() { TZ=UTC0 printf '%(%Y%m%d%H)T\n' "$1"; }

usage="usage: quorvel_array.sh array|hours|task|check|join SETTINGS [INDEX|CATALOGUE]"
[ $# -ge 2 ] || fail "$usage"
command=$1
settings=$2
[ -f "$settings" ] || fail "$settings: no settings file"
# A carriage return would end up in every value, unseen in the messages.
cr_line=$(LC_ALL=C grep -n -m 1 $'\r$' "$settings") &&
  fail "$settings: line ${cr_line%%:*} ends in a carriage return (CR LF line ends, as Windows editors save): save it with LF line ends (dos2unix)"
# By its path: a name without a slash would be looked for on PATH first.
case $settings in
  */*) settings_path=$settings ;;
  *) settings_path=./$settings ;;
esac
# shellcheck source=SCRIPTDIR/quorvel_array.conf
. "$settings_path" || fail "$settings: cannot be read"
for name in QUORVEL BASE_INP RANGE_START RANGE_END TASK_HOURS OUT_ROOT; do
  [ -n "${!name:-}" ] || fail "$settings: $name is not set"
done
[[ $TASK_HOURS =~ ^[1-9][0-9]*$ ]] || fail "$settings: TASK_HOURS=$TASK_HOURS is no whole number of hours"
((${#TASK_HOURS} <= 5 && TASK_HOURS <= 87660)) || fail "$settings: TASK_HOURS=$TASK_HOURS is more than ten years (87660 hours)"
# A task's parameter file is named in the run argument, whose fields end in
# ';'; path_out is written in double quotes and ends at '"' or '<', and the
# program drops blanks before it.
case $OUT_ROOT in
  *[\;\"\<]* | *$'\n'*) fail "$settings: OUT_ROOT may not hold ';', '\"', '<' or a line break" ;;
  [[:space:]]* | *[[:space:]]) fail "$settings: OUT_ROOT may not begin or end with a blank" ;;
esac
range_start=$(hour_seconds "$RANGE_START") || exit 1
range_end=$(hour_seconds "$RANGE_END") || exit 1
step=$((TASK_HOURS * 3600))
((range_end > range_start)) || fail "$settings: RANGE_END $RANGE_END is not after RANGE_START $RANGE_START"
tasks=$(((range_end - range_start + step - 1) / step))

# Task $1's hours, "start end": TASK_HOURS from RANGE_START on, the last task
# cut at RANGE_END.
task_hours() {
  [[ $1 =~ ^[0-9]+$ ]] && (($1 < tasks)) || fail "task $1: the range has tasks 0 to $((tasks - 1))"
  local start=$((range_start + $1 * step)) end
  end=$((start + step < range_end ? start + step : range_end))
  echo "$(hour_text "$start") $(hour_text "$end")"
}

task_folder() { echo "${OUT_ROOT%/}/$1_$2/"; }

# What a rerun of task $1 changes: its status file and catalogue (each file's
# inode, size and time of change), and its status.
task_state() {
  local hours dir
  read -r -a hours <<< "$(task_hours "$1")"
  dir=$(task_folder "${hours[@]}")
  stat -c '%i %s %z' -- "${dir}status" "${dir}ML_detect.eqt" 2> /dev/null
  task_status "$dir"
}

# An awk function: the data line number of line `line` (the file's NR-th),
# 0 for a comment. Lines count as the program counts them: blank lines and
# those whose first non-blank (after blanks and tabs) is '#', '!', '/', '%',
# '*' or a control character, NUL included, take no place, an "[END]" line
# takes one.
data_lines='
  function data_line(line,  first) {
    if (NR == 1) sub(/^\357\273\277/, "", line)
    if (line !~ /^\[END\]/) {
      first = line
      sub(/^[ \t]+/, "", first)
      first = substr(first, 1, 1)
      # Bytes compare unsigned in the C locale: below " " is 0 to 31.
      if (first < " " || index("#!/%*", first)) return 0
    }
    return ++data
  }'

# The parameter file $1 with its third data line (path_out) set to $2.
with_path_out() {
  PATH_OUT=$2 LC_ALL=C awk "$data_lines"'
    data_line($0) == 3 { print "path_out= \"" ENVIRON["PATH_OUT"] "\""; next }
    { print }
    END { if (data < 3) exit 1 }' "$1"
}

# Data lines 5 (f_naming), 11 (sampl_rate) and 15 (the window length) of
# the parameter file $1 as the program reads them: "5 d TEXT" with the
# control characters it drops at the end dropped, "5 m" for an "[END]"
# line, which leaves the value as it was; fails when the file cannot be read.
window_lines() {
  LC_ALL=C awk "$data_lines"'
    { n = data_line($0) }
    n == 5 || n == 11 || n == 15 {
      if ($0 ~ /^\[END\]/) { print n " m"; next }
      line = $0
      if (NR == 1) sub(/^\357\273\277/, "", line)
      lead = line
      sub(/^[ \t]+/, "", lead)
      while (length(lead) > 1 && substr(lead, length(lead)) < " ") {
        lead = substr(lead, 1, length(lead) - 1)
        line = substr(line, 1, length(line) - 1)
      }
      print n " d " line
    }
    n == 15 { exit }' "$1" 2> /dev/null
}

# The number after the first "$2" in the line $1, as the program takes an
# int from after a keyword (blanks skipped, then a C long in base 10 that
# fits an int) into key_value; fails with 1 where the keyword is absent, 2
# where no such number follows it.
key_int() {
  [[ $1 == *"$2"* ]] || return 1
  local rest=${1#*"$2"} sign digits
  rest=${rest#"${rest%%[!$' \t']*}"}
  rest=${rest%%[!0-9a-fA-FxXnNiI.eE+-]*}
  [[ ${rest:0:64} =~ ^([+-]?)(0*)([0-9]*) ]] && [ -n "${BASH_REMATCH[2]}${BASH_REMATCH[3]}" ] || return 2
  sign=${BASH_REMATCH[1]:-+} digits=${BASH_REMATCH[3]}
  ((${#digits} <= 10)) || return 2
  key_value=$((10#${digits:-0}))
  [ "$sign" = + ] || key_value=$((-key_value))
  ((key_value >= -2147483648 && key_value <= 2147483647)) || return 2
}

# The hours a task must span to hold a whole window of BASE_INP, as the
# program plans windows (line 15's _fft=, len= and t_load= read in that
# order, later ones winning; a length below 40 an FFT exponent): 24 with day
# files (f_naming with YYYYMMDD or YYYY_MM_DD and no hour) unless t_load
# makes windows shorter than the day, else 1, which every task spans (also
# where BASE_INP cannot be read or the program refuses it otherwise: the
# task's run says why). Sets least_hours, window_kind to say so, and
# numbered (with the f_naming in naming) where f_naming names numbered
# files, which have no hours to split.
plan_windows() {
  local position kind line rate=50 length=0 load=-1 lines seen=""
  least_hours=1 numbered="" naming=""
  lines=$(window_lines "$BASE_INP") || return 0
  while read -r position kind line; do
    seen+=" $position"
    [ "$kind" = m ] && continue  # the value as it was
    case $position in
      5)
        [[ $line == *=* ]] || return 0
        naming=${line#*=}
        naming=${naming#"${naming%%[!\" ]*}"}
        if [[ $naming == *[\"\<]* ]]; then
          naming=${naming%%[\"\<]*}
        else
          naming=${naming%%[ ,\;$'\t\r']*}
        fi ;;
      11)
        key_int "$line" = && rate=$key_value || return 0 ;;
      15)
        for key in _fft= len= t_load=; do
          key_int "$line" "$key"
          case $? in
            0) if [ $key = t_load= ]; then load=$key_value; else length=$key_value; fi ;;
            2) return 0 ;;
          esac
        done
        ((load > 0 || length > 0)) || [[ $line != *t_load=* ]] || return 0 ;;
    esac
  done <<< "$lines"
  [[ $seen == *" 5"* ]] || return 0
  case $naming in
    *YYYY_MM_DD_HH* | *YYYYMMDDHH*) return 0 ;;
    *YYYY_MM_DD* | *YYYYMMDD*) ;;
    *)
      numbered=1
      return 0 ;;
  esac
  [[ $seen == *" 15"* ]] && ((rate >= 1)) || return 0
  if ((load > 0)); then
    length=$((rate * load))
    ((length <= 2147483647)) || return 0
  elif ((length > 0)); then
    load=$((length / rate))
  fi
  ((length >= 40 || (length >= 1 && length <= 26))) || return 0
  # An exponent's own seconds leave the windows to the files, as the
  # program takes them.
  ((length < 40 && load == length / rate)) && load=0
  ((load > 0 && load < 86400)) && return 0
  least_hours=24
  naming=${naming#"${naming%%[![:blank:]]*}"}
  window_kind="a window of day files (f_naming $naming)"
}

# Why task $1 holds no whole window (plan_windows first); fails when it holds one.
no_window() {
  local start=$((range_start + $1 * step)) span
  span=$((((start + step < range_end ? start + step : range_end) - start) / 3600))
  ((span < least_hours)) || return 1
  echo "it spans $span hour$( ((span == 1)) || echo s), less than $window_kind, $least_hours hours: its run would hold no window (status 1)"
}

# How the task of $1 ended: its exit status, then what it wrote on standard
# error; "started ..., job JOB_INDEX" while it runs (or was killed), "" when
# it never started.
task_status() { [ -f "$1status" ] && cat "$1status"; }

# How the task of folder $1 ended: "completed", "gap" or what to report. The
# exit status decides: a note on standard error (a wrapper's) changes
# nothing. A task whose hours hold no data file, or none its templates can
# scan, ended with status 1 and its line, where one run over the range
# passes over them as a gap.
task_outcome() {
  local status code text
  status=$(task_status "$1")
  code=${status%%$'\n'*}
  text=${status#"$code"}
  text=${text#$'\n'}
  case $code in
    0) echo completed ;;
    1) local why=$'\n'$text start=$'\n'"Run not started: ${1}MatchLoc.inp: " miss
       if [[ $why == *"${start}no data file in "* ]]; then
         echo gap
         return
       fi
       # Data there, but none the templates can use over these hours: one
       # run passes over such hours alike, and a rerun changes nothing.
       for miss in "no template channel pairs with the data " "no channel paired with the data " \
         "no template pairs with 2 channels or more of the data " "the channels paired with the data " \
         "every channel pair with the data "; do
         if [[ $why == *"$start$miss"* ]]; then
           why=${why#*"$start"}
           echo "nothing scanned: ${why%%$'\n'*}"
           return
         fi
       done
       echo "status 1: ${text//$'\n'/: }" ;;
    "") echo "never started" ;;
    started*) echo "$status" ;;  # running, or ended unwritten: check asks squeue
    *) echo "status ${status//$'\n'/: }" ;;
  esac
}

# Slurm's array tasks, asked of squeue once, when check first needs them:
# "JOB_INDEX|STATE|WORKDIR|COMMAND" lines of those it holds (pending,
# running, ending) in slurm_jobs, the time it was asked in slurm_asked, and
# why it could not answer in squeue_fault.
slurm_asked="" slurm_jobs="" squeue_fault=""
ask_squeue() {
  [ -n "$slurm_asked" ] && return 0
  local listing
  slurm_asked=$(date +%s)
  if ! command -v squeue > /dev/null; then
    squeue_fault="squeue is not on PATH"
  elif listing=$(timeout 60 squeue --noheader --array --format='%i|%T|%Z|%o' 2>&1); then
    slurm_jobs=$(grep -E '^[0-9]+_[0-9]+[|]' <<< "$listing")
  elif (($? == 124)); then
    squeue_fault="squeue gave no answer in 60 s"
  else
    squeue_fault="squeue failed${listing:+: ${listing%%$'\n'*}}"
  fi
}

# The state of job $1 (JOB_INDEX) while Slurm holds it; fails when it does not.
held_state() {
  local line
  line=$(grep -m 1 "^$1[|]" <<< "$slurm_jobs") || return 1
  line=${line#*|}
  echo "${line%%|*}"
}

# "JOB_INDEX STATE" of the array task Slurm holds to run task $1 of these
# settings: its index, and its batch script given this settings file; fails
# when it holds none.
waiting_job() {
  local id state workdir script path
  while IFS='|' read -r id state workdir script; do
    [ "${id##*_}" = "$1" ] || continue
    # The batch script's path, then its arguments: the settings file.
    while [[ $script == *" "* ]]; do
      script=${script#* }
      case $script in
        /*) path=$script ;;
        *) path=$workdir/$script ;;
      esac
      [ "$path" -ef "$settings_path" ] && { echo "$id $state"; return 0; }
    done
  done <<< "$slurm_jobs"
  return 1
}

# check: one line per task that did not complete; the indices to rerun. A
# task that never ended or never started is looked up in squeue: one Slurm
# still holds is running or waits to, and a rerun beside it would remove the
# catalogue it writes.
check() {
  local i hours dir line outcome why job state failed=() gaps=0 held=0 unsure=0 windowless=0 rerun=""
  for ((i = 0; i < tasks; ++i)); do
    read -r -a hours <<< "$(task_hours "$i")"
    dir=$(task_folder "${hours[@]}")
    line="task $i (${hours[0]} to ${hours[1]})"
    outcome=$(task_outcome "$dir")
    case $outcome in
      "never started" | started*)
        ask_squeue
        # Read again once squeue has answered: a task that ended before is
        # no longer held, and has written how it ended.
        outcome=$(task_outcome "$dir") ;;
    esac
    case $outcome in
      completed) continue ;;
      gap)
        echo "$line: no data file, a gap"
        ((++gaps))
        continue ;;
      "nothing scanned: "*)
        echo "$line: $outcome"
        ((++gaps))
        continue ;;
    esac
    # Judged by the settings as they are now: mended, a rerun may succeed.
    if why=$(no_window "$i"); then
      echo "$line: $why: no rerun can succeed"
      ((++windowless))
      continue
    fi
    case $outcome in
      "never started")
        if [ -n "$squeue_fault" ]; then
          echo "$line: never started, or waits to: $squeue_fault"
          ((++unsure))
        elif job=$(waiting_job "$i"); then
          echo "$line: waits to start (squeue: job ${job% *} ${job#* })"
          ((++held))
        else
          echo "$line: never started"
          failed+=("$i")
        fi ;;
      started*)
        job=""
        [[ $outcome =~ ,\ job\ ([0-9]+_[0-9]+)$ ]] && job=${BASH_REMATCH[1]}
        if [ -z "$job" ]; then
          echo "$line: $outcome, never ended, or still running: no Slurm job to look up in squeue"
          ((++unsure))
        elif [ -n "$squeue_fault" ]; then
          echo "$line: $outcome, never ended, or still running: $squeue_fault"
          ((++unsure))
        elif state=$(held_state "$job"); then
          echo "$line: $outcome, still running (squeue: $state)"
          ((++held))
        elif (($(stat -c %Y "${dir}status" 2> /dev/null || echo 0) >= slurm_asked - 1)); then
          echo "$line: $outcome, still running (started as squeue was asked)"
          ((++held))
        else
          echo "$line: $outcome, never ended: Slurm no longer holds job $job (cancelled, out of time, or its node lost: see sacct -j $job)"
          failed+=("$i")
        fi ;;
      *)
        echo "$line: $outcome"
        failed+=("$i") ;;
    esac
  done
  ((gaps == tasks)) && { echo "no task scanned anything: see path_cont, f_naming and the templates' channels"; return 1; }
  if ((${#failed[@]} + held + unsure + windowless == 0)); then
    echo "all $tasks tasks completed$( ((gaps == 0)) || echo " ($gaps over hours without data they could scan: gaps)")"
    return 0
  fi
  ((held == 0)) || echo "$held of $tasks tasks still run or wait to: check again once they have ended"
  ((unsure == 0)) || echo "$unsure of $tasks tasks may still run or wait to: rerun each only once squeue or sacct shows it has ended (a rerun beside a running task removes the catalogue it writes)"
  ((windowless == 0)) || echo "$windowless of $tasks tasks hold no whole window: no rerun can succeed; see quorvel_array.sh array $settings"
  ((${#failed[@]} == 0)) && return 1
  # Runs of indices in a row as "first-last", as --array takes them.
  for ((i = 0; i < ${#failed[@]}; ++i)); do
    local from=${failed[i]}
    while ((i + 1 < ${#failed[@]} && failed[i + 1] == failed[i] + 1)); do ((++i)); done
    rerun+="${rerun:+,}$from"
    ((failed[i] > from)) && rerun+="-${failed[i]}"
  done
  echo "${#failed[@]} of $tasks tasks did not complete; rerun them: sbatch --array=$rerun ... $settings"
  return 1
}

case $command in
  array | check | join)
    plan_windows
    # Every task's run would be refused: no rerun can succeed.
    [ -z "$numbered" ] || fail "$settings: $BASE_INP: f_naming \"$naming\" names numbered files (no date pattern): numbered files are not split into tasks of hours; run them in one run" ;;
esac
case $command in
  array)
    # Every task but the last spans TASK_HOURS.
    for i in 0 $((tasks - 1)); do
      why=$(no_window "$i") || continue
      read -r -a hours <<< "$(task_hours "$i")"
      fail "$settings: task $i (${hours[0]} to ${hours[1]}): $why; one run over the range scans such hours in its last window, a task cannot: make TASK_HOURS 24 or a multiple of it and RANGE_END a whole number of days after RANGE_START"
    done
    echo "0-$((tasks - 1))" ;;
  hours)
    [ $# -ge 3 ] || fail "$usage"
    task_hours "$3" ;;
  task)
    index=${SLURM_ARRAY_TASK_ID:-}
    [ -n "$index" ] || fail "SLURM_ARRAY_TASK_ID is not set: submit with sbatch --array"
    hours_text=$(task_hours "$index") || exit 1
    read -r -a hours <<< "$hours_text"
    dir=$(task_folder "${hours[@]}")
    # path_out must exist; a rerun replaces the task's catalogue, since every
    # run appends to it.
    mkdir -p "$dir" || fail "$dir cannot be made"
    echo "started on $(hostname) at $(date -u +%FT%TZ), job ${SLURM_ARRAY_JOB_ID:-none}_$index" > "${dir}status" ||
      fail "${dir}status cannot be written"
    rm -f "${dir}ML_detect.eqt"
    if ! with_path_out "$BASE_INP" "$dir" > "${dir}MatchLoc.inp"; then
      why="$BASE_INP cannot be read or has no third data line (path_out) to replace"
      printf '1\nquorvel_array: %s\n' "$why" > "${dir}status"
      fail "$why"
    fi
    # As many threads as the task has CPUs (the scan would otherwise count
    # the node's cores where Slurm does not bind the task).
    [ -n "${SLURM_CPUS_PER_TASK:-}" ] && export OMP_NUM_THREADS=$SLURM_CPUS_PER_TASK
    # A batch task needs no window; sbatch passes on the submitting
    # session's display (ssh -X), which the node cannot reach.
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    echo "task $index: $QUORVEL \"${dir}MatchLoc.inp;${hours[0]};${hours[1]};\""
    "$QUORVEL" "${dir}MatchLoc.inp;${hours[0]};${hours[1]};" 2> "${dir}stderr"
    status=$?
    cat "${dir}stderr" >&2
    { echo "$status"; cat "${dir}stderr"; } > "${dir}status"
    exit "$status" ;;
  check) check ;;
  join)
    [ $# -ge 3 ] || fail "$usage"
    catalogue=$3
    if ! checked=$(check); then
      checked=$(grep -v '^task ' <<< "$checked")
      fail "${checked//$'\n'/; } (quorvel_array.sh check $settings names each task): nothing joined"
    fi
    [ -e "$catalogue" ] && fail "$catalogue exists: remove it first, or name another"
    part=$(mktemp "$catalogue.XXXXXX") || fail "$catalogue: cannot write beside it"
    trap 'rm -f "$part"' EXIT
    # A task rerun while its catalogue is read, or after it, would be joined
    # as it was: each task's status and catalogue are taken as they stand
    # before it is read and must stand so when all are read.
    states=()
    unchanged() {
      local i hours
      for ((i = 0; i < ${#states[@]}; ++i)); do
        [ "$(task_state "$i")" = "${states[i]}" ] && continue
        read -r -a hours <<< "$(task_hours "$i")"
        fail "task $i (${hours[0]} to ${hours[1]}) changed while the catalogues were joined (rerun?): nothing joined; join again once it has ended"
      done
    }
    header="" joined=0
    for ((i = 0; i < tasks; ++i)); do
      read -r -a hours <<< "$(task_hours "$i")"
      dir=$(task_folder "${hours[@]}")
      file=${dir}ML_detect.eqt
      states[i]=$(task_state "$i")
      case $(task_outcome "$dir") in
        completed | gap | "nothing scanned: "*) ;;
        *) fail "task $i (${hours[0]} to ${hours[1]}) no longer completed (rerun?): nothing joined; see quorvel_array.sh check $settings" ;;
      esac
      [ -f "$file" ] || continue  # a run that detects nothing writes none
      # The four header lines once, then each task's detection lines.
      if [ -z "$header" ]; then
        if ! header=$(head -n 4 "$file") || ! head -n 4 "$file" >> "$part"; then
          unchanged
          fail "$catalogue: write failed"
        fi
      elif [ "$(head -n 4 "$file")" != "$header" ]; then
        unchanged
        fail "$file: its header differs from the first catalogue's: runs of other settings?"
      fi
      tail -n +5 "$file" >> "$part" || { unchanged; fail "$catalogue: write failed"; }
      joined=1
    done
    unchanged
    [ "$joined" = 1 ] || { echo "quorvel_array: no task catalogued a detection: no catalogue written" >&2; exit 0; }
    # Made as the program makes its catalogue; never over an existing file.
    chmod "$(printf '%o' $((0666 & ~0$(umask))))" "$part" && ln "$part" "$catalogue" 2> /dev/null ||
      fail "$catalogue: exists or cannot be made: remove it first, or name another" ;;
  *) fail "$usage" ;;
esac
