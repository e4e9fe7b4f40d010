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

# The parameter file $1 with its third data line (path_out) set to $2. Lines
# count as the program counts them: blank lines and those whose first
# non-blank (after blanks and tabs) is '#', '!', '/', '%', '*' or a control
# character, NUL included, take no place, an "[END]" line takes one.
with_path_out() {
  PATH_OUT=$2 LC_ALL=C awk '
    {
      line = $0
      if (NR == 1) sub(/^\357\273\277/, "", line)
      if (line !~ /^\[END\]/) {
        first = line
        sub(/^[ \t]+/, "", first)
        first = substr(first, 1, 1)
        # Bytes compare unsigned in the C locale: below " " is 0 to 31.
        if (first < " " || index("#!/%*", first)) { print; next }
      }
      if (++data == 3) { print "path_out= \"" ENVIRON["PATH_OUT"] "\""; next }
      print
    }
    END { if (data < 3) exit 1 }' "$1"
}

# How the task of $1 ended: its exit status, then what it wrote on standard
# error; "started" while it runs (or was killed), "" when it never started.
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
    started*) echo "$status, never ended (still running, or ended by Slurm: see squeue, sacct)" ;;
    *) echo "status ${status//$'\n'/: }" ;;
  esac
}

# check: one line per task that did not complete; the indices to rerun.
check() {
  local i hours outcome failed=() gaps=0 rerun=""
  for ((i = 0; i < tasks; ++i)); do
    read -r -a hours <<< "$(task_hours "$i")"
    outcome=$(task_outcome "$(task_folder "${hours[@]}")")
    case $outcome in
      completed) continue ;;
      gap)
        echo "task $i (${hours[0]} to ${hours[1]}): no data file, a gap"
        ((++gaps))
        continue ;;
      "nothing scanned: "*)
        echo "task $i (${hours[0]} to ${hours[1]}): $outcome"
        ((++gaps))
        continue ;;
    esac
    echo "task $i (${hours[0]} to ${hours[1]}): $outcome"
    failed+=("$i")
  done
  ((gaps == tasks)) && { echo "no task scanned anything: see path_cont, f_naming and the templates' channels"; return 1; }
  if [ ${#failed[@]} -eq 0 ]; then
    echo "all $tasks tasks completed$( ((gaps == 0)) || echo " ($gaps over hours without data they could scan: gaps)")"
    return 0
  fi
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
  array) echo "0-$((tasks - 1))" ;;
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
    check > /dev/null || fail "not every task completed (quorvel_array.sh check $settings): nothing joined"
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
