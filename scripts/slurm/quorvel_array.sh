#!/bin/bash
# A detection range spread over the tasks of a Slurm job array: one run per
# task, each in an output folder of its own (the catalogue's file lock is not
# to be trusted on a network filesystem), and the tasks' catalogues joined
# into the catalogue one run over the whole range writes.
#
#   quorvel_array.sh array SETTINGS          the --array indices of the range
#   quorvel_array.sh submit SETTINGS [SBATCH OPTION ...]
#                                            submits the range's tasks (or the
#                                            --array given) marked as these
#                                            settings' array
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

# Seconds (UTC) of an hour YYYYMMDDHH, into seconds. Hours of 24 and more
# and days past the month's end count on into the next days, as the program
# reads them. The month's first day counted from 1970 by the proleptic
# Gregorian calendar, without a process (check reads many settings files).
hour_seconds() {
  [[ $1 =~ ^[0-9]{10}$ ]] || fail "$1: not an hour YYYYMMDDHH"
  local year=$((10#${1:0:4})) month=$((10#${1:4:2})) day=$((10#${1:6:2})) hour=$((10#${1:8:2})) era years
  ((month >= 1 && month <= 12 && day >= 1)) || fail "$1: no such month or day"
  # Years from March on, so that February's leap day ends them.
  year=$((month <= 2 ? year - 1 : year))
  era=$(((year >= 0 ? year : year - 399) / 400))
  years=$((year - era * 400))
  seconds=$(((era * 146097 + years * 365 + years / 4 - years / 100 + (153 * ((month + 9) % 12) + 2) / 5 - 719468) * 86400))
  seconds=$((seconds + (day - 1) * 86400 + hour * 3600))
}

usage="usage: quorvel_array.sh array|submit|hours|task|check|join SETTINGS [SBATCH OPTION ...|INDEX|CATALOGUE]"
[ $# -ge 2 ] || fail "$usage"
command=$1
settings=$2
[ -f "$settings" ] || fail "$settings: no settings file"
# By its path: a name without a slash would be looked for on PATH first
# (and "-" taken for standard input).
case $settings in
  */*) settings_path=$settings ;;
  *) settings_path=./$settings ;;
esac
# By its absolute path as well: the settings may change folder.
case $settings_path in
  /*) settings_abs=$settings_path ;;
  *) settings_abs=$PWD/$settings_path ;;
esac
# A carriage return would end up in every value, unseen in the messages.
cr_line=$(LC_ALL=C grep -n -m 1 -e $'\r$' -- "$settings_path") &&
  fail "$settings: line ${cr_line%%:*} ends in a carriage return (CR LF line ends, as Windows editors save): save it with LF line ends (dos2unix)"
# shellcheck source=SCRIPTDIR/quorvel_array.conf
. "$settings_path" || fail "$settings: cannot be read"
# Settings that turn on errexit or pipefail (a boilerplate
# "set -euo pipefail") leave this script's own statements as they are.
set +e +o pipefail
for name in QUORVEL BASE_INP RANGE_START RANGE_END TASK_HOURS OUT_ROOT; do
  [ -n "${!name:-}" ] || fail "$settings: $name is not set"
done
# A folder named from the current one with a leading '-' would be read as
# an option by the commands it is given to.
[[ $OUT_ROOT == -* ]] && OUT_ROOT=./$OUT_ROOT
[[ $TASK_HOURS =~ ^[1-9][0-9]*$ ]] || fail "$settings: TASK_HOURS=$TASK_HOURS is no whole number of hours"
((${#TASK_HOURS} <= 5 && TASK_HOURS <= 87660)) || fail "$settings: TASK_HOURS=$TASK_HOURS is more than ten years (87660 hours)"
# A task's parameter file is named in the run argument, whose fields end in
# ';'; path_out is written in double quotes and ends at '"' or '<', and the
# program drops blanks before it.
case $OUT_ROOT in
  *[\;\"\<]* | *$'\n'*) fail "$settings: OUT_ROOT may not hold ';', '\"', '<' or a line break" ;;
  [[:space:]]* | *[[:space:]]) fail "$settings: OUT_ROOT may not begin or end with a blank" ;;
esac
hour_seconds "$RANGE_START"
range_start=$seconds
hour_seconds "$RANGE_END"
range_end=$seconds
step=$((TASK_HOURS * 3600))
((range_end > range_start)) || fail "$settings: RANGE_END $RANGE_END is not after RANGE_START $RANGE_START"
tasks=$(((range_end - range_start + step - 1) / step))

# Task $1's hours and folder in task_from, task_to (YYYYMMDDHH) and
# task_dir: TASK_HOURS from RANGE_START on, the last task cut at RANGE_END.
# Set in this shell: a year of tasks is walked without a process each.
task_span() {
  [[ $1 =~ ^[0-9]+$ ]] && (($1 < tasks)) || fail "task $1: the range has tasks 0 to $((tasks - 1))"
  local start=$((range_start + $1 * step)) end
  end=$((start + step < range_end ? start + step : range_end))
  TZ=UTC0 printf -v task_from '%(%Y%m%d%H)T' "$start"
  TZ=UTC0 printf -v task_to '%(%Y%m%d%H)T' "$end"
  task_dir="${OUT_ROOT%/}/${task_from}_$task_to/"
}

# What a rerun of task $1 changes: its status file and catalogue (each file's
# inode, size and time of change), and its status.
task_state() {
  task_span "$1"
  stat -c '%i %s %z' -- "${task_dir}status" "${task_dir}ML_detect.eqt" 2> /dev/null
  read_status "$task_dir"
  echo "$status"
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

# $1 as a path awk takes for a file's: neither an option nor an
# assignment (a name holding '=').
awk_file() {
  case $1 in
    /*) echo "$1" ;;
    *) echo "./$1" ;;
  esac
}

# The parameter file $1 with its third data line (path_out) set to $2.
with_path_out() {
  PATH_OUT=$2 LC_ALL=C awk "$data_lines"'
    data_line($0) == 3 { print "path_out= \"" ENVIRON["PATH_OUT"] "\""; next }
    { print }
    END { if (data < 3) exit 1 }' "$(awk_file "$1")"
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
    n == 15 { exit }' "$(awk_file "$1")" 2> /dev/null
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

# Why task $1 holds no whole window (plan_windows first) in why; fails when
# it holds one.
no_window() {
  local start=$((range_start + $1 * step)) span
  span=$((((start + step < range_end ? start + step : range_end) - start) / 3600))
  ((span < least_hours)) || return 1
  why="it spans $span hour$( ((span == 1)) || echo s), less than $window_kind, $least_hours hours: its run would hold no window (status 1)"
}

# Refuses settings a task of which holds no window, naming the task.
refuse_windowless() {
  local i
  # Every task but the last spans TASK_HOURS.
  for i in 0 $((tasks - 1)); do
    no_window "$i" || continue
    task_span "$i"
    (((range_end - range_start) / 3600 < least_hours)) &&
      fail "$settings: task $i ($task_from to $task_to): $why; one run over the range is refused alike: make the range $least_hours hours or more"
    fail "$settings: task $i ($task_from to $task_to): $why; one run over the range scans such hours in its last window, a task cannot: make TASK_HOURS 24 or a multiple of it and RANGE_END a whole number of days after RANGE_START"
  done
}

# How the task of folder $1 ended, into status: its exit status, then what
# it wrote on standard error; "started ..., job JOB_INDEX" while it runs (or
# was killed), "" when it never started.
read_status() {
  status=""
  [ -f "$1status" ] && IFS= read -r -d '' status < "$1status"
  while [[ $status == *$'\n' ]]; do status=${status%$'\n'}; done
}

# How the task of folder $1 ended, into outcome: "completed", "gap" or what
# to report. The exit status decides: a note on standard error (a
# wrapper's) changes nothing. A task whose hours hold no data file, or none
# its templates can scan, ended with status 1 and its line, where one run
# over the range passes over them as a gap.
task_outcome() {
  local code text
  read_status "$1"
  code=${status%%$'\n'*}
  text=${status#"$code"}
  text=${text#$'\n'}
  case $code in
    0) outcome=completed ;;
    1) local why=$'\n'$text start=$'\n'"Run not started: ${1}MatchLoc.inp: " miss
       if [[ $why == *"${start}no data file in "* ]]; then
         outcome=gap
         return
       fi
       # Data there, but none the templates can use over these hours: one
       # run passes over such hours alike, and a rerun changes nothing.
       for miss in "no template channel pairs with the data " "no channel paired with the data " \
         "no template pairs with 2 channels or more of the data " "the channels paired with the data " \
         "every channel pair with the data "; do
         if [[ $why == *"$start$miss"* ]]; then
           why=${why#*"$start"}
           outcome="nothing scanned: ${why%%$'\n'*}"
           return
         fi
       done
       outcome="status 1: ${text//$'\n'/: }" ;;
    "") outcome="never started" ;;
    started*) outcome=$status ;;  # running, or ended unwritten: squeue tells
    *) outcome="status ${status//$'\n'/: }" ;;
  esac
}

# The comment submit marks an array with: these settings, by absolute path.
mark="quorvel_array "
# squeue's fields, apart by a byte no path or comment holds (US).
us=$'\037'
# The user's own jobs are judged by the settings they name, read as the
# script reads them; another user's settings check neither may nor can
# read (nor look up: a mount gone dead would hang it), so another user's job
# holds a task only where it names these settings by their very path.
me=$UID

# Slurm's jobs, asked of squeue once: all partitions, hidden ones too, all
# users and every state (those ended are then left out), none of the user's
# SQUEUE_* filters (nor SLURM_TIME_FORMAT), in a format of its own. In
# slurm_job[JOB] "STATE KIND SUBMITTED HOLDS" of each job and array task
# Slurm holds (KIND as judge_job says, "plain" for a job of no array of the
# user's, "theirs" for one of another user's; SUBMITTED: when, UTC, as
# YYYY-MM-DDTHH:MM:SS, or when requeued, "-" for another user's; HOLDS: the
# index of the task whose folder it writes, -1 for none), and the settings
# file it names in slurm_lost[JOB] where that cannot be read; in
# slurm_task[INDEX] "JOB_INDEX STATE" of one Slurm holds to run task INDEX,
# one running first, and its slurm_lost; the time squeue was asked in
# slurm_asked; why it could not answer in squeue_fault.
declare -A slurm_job=() slurm_task=() slurm_rank=() slurm_lost=() judged=() settings_of=()
slurm_asked="" squeue_fault=""
# squeue's listing (with the options $@) in listing, or why it could not
# answer in squeue_fault (false).
ask_squeue_of() {
  local line rest
  listing=$(
    for name in ${!SQUEUE_@} SLURM_TIME_FORMAT; do unset "$name"; done
    TZ=UTC0 exec timeout 60 squeue --noheader --all --array --states=all "$@" \
      --format="%i$us%T$us%U$us%V$us%Z$us%k$us%o" 2> "$errors"
  )
  case $? in
    0) return 0 ;;
    124) squeue_fault="squeue gave no answer in 60 s" ;;
    *) # Its last line: the one that says what failed.
       line=""
       while IFS= read -r rest; do [ -z "$rest" ] || line=$rest; done < "$errors"
       squeue_fault="squeue failed${line:+: $line}" ;;
  esac
  return 1
}

ask_squeue() {
  local listing errors line id state submitted workdir comment command rest rank index kind path holds whose theirs="" mine all
  slurm_asked=$(date +%s)
  if ! command -v squeue > /dev/null; then
    squeue_fault="squeue is not on PATH"
    return
  fi
  errors=$(mktemp) || { squeue_fault="no temporary file for squeue's errors"; return; }
  # The user's own jobs, then everyone's: a field of another user's job (a
  # path with a line break in it) could pass for a line of one's own in a
  # single listing, and make check read settings they wrote.
  ask_squeue_of --user="$me" && mine=$listing || { rm -f "$errors"; return; }
  ask_squeue_of && all=$listing || { rm -f "$errors"; return; }
  # The jobs Slurm still holds, in one pass however many others' it lists:
  # the user's ("m"), and another user's array tasks that name these
  # settings ("y"), a line each; every other job of another user's as
  # '[JOB]="STATE theirs - -1"' into the file of squeue's errors, read
  # since (its id is enough for a status file that names it); any of the
  # user's there is passed over. A line not of the format asked, marked
  # with '?', ends them (the jobs before it still hold their tasks), unless
  # it is what a line break in a field of another user's job leaves of a
  # job that has ended, is no array task's, or follows the break.
  listing=$(QV_LOGICAL=$settings_abs QV_PHYSICAL=$(realpath -m -- "$settings_abs" 2> /dev/null) \
    LC_ALL=C awk -F "$us" -v me="$me" -v mark="$mark" -v theirs_file="$errors" '
    # The absolute path p (or p from the folder wd) without ".", ".." and
    # repeated "/", by its text alone.
    function norm(p, wd,  part, n, i, k, out) {
      if (p !~ /^\//) p = wd "/" p
      n = split(p, part, "/")
      k = 0
      for (i = 1; i <= n; ++i) {
        if (part[i] == "" || part[i] == ".") continue
        if (part[i] == "..") { if (k > 0) --k; continue }
        kept[++k] = part[i]
      }
      out = ""
      for (i = 1; i <= k; ++i) out = out "/" kept[i]
      return out == "" ? "/" : out
    }
    function ours(p, wd,  q) {
      if (index(p, name1) == 0 && index(p, name2) == 0) return 0
      q = norm(p, wd)
      return q == logical || q == physical
    }
    BEGIN {
      logical = norm(ENVIRON["QV_LOGICAL"]); physical = ENVIRON["QV_PHYSICAL"]
      if (physical != "") physical = norm(physical)
      name1 = logical; sub(/.*\//, "", name1)
      name2 = physical == "" ? name1 : physical; sub(/.*\//, "", name2)
      n = 0
    }
    FNR == 1 { own = FILENAME == "-" }
    $0 == "" { next }
    {
      head = $1 ~ /^[0-9]+([_+][0-9]+)?$/ && $2 ~ /^[A-Z_]+$/ && $3 ~ /^[0-9]+$/
      ended = $2 ~ /^(BOOT_FAIL|CANCELLED|COMPLETED|DEADLINE|FAILED|NODE_FAIL|OUT_OF_MEMORY|PREEMPTED|TIMEOUT|REVOKED)$/
    }
    !(head && NF >= 7) {
      if (own) { fault = "?" $0; exit }
      # In everyone'"'"'s listing, what a line break in a field of another
      # user'"'"'s job leaves: its job, where it still runs or waits, holds
      # a task named by it; an array task of it may hold one of these, so
      # the listing is no answer.
      if (!head || ended || $3 == me) next
      theirs[++n] = "[" $1 "]=\"" $2 " theirs - -1\""
      if ($1 ~ /_/) { fault = "?" $0; exit }
      next
    }
    ended { next }
    ($3 == me) != own { next }
    own { print "m" FS $0; next }
    $1 ~ /_/ {
      if (index($6, mark) == 1) {
        if (ours(substr($6, length(mark) + 1), $5)) { print "y" FS $0; next }
      } else {
        # The batch script arguments, as judge_job takes them.
        rest = $7
        while ((i = index(rest, " ")) > 0) {
          rest = substr(rest, i + 1)
          if (ours(rest, $5)) { print "y" FS $0; next }
        }
      }
    }
    { theirs[++n] = "[" $1 "]=\"" $2 " theirs - -1\"" }
    END {
      printf "" > theirs_file
      for (i = 1; i <= n; ++i) printf " %s", theirs[i] > theirs_file
      if (fault != "") print fault
    }' - <(printf '%s\n' "$all") <<< "$mine")
  line=$'\n'$listing
  if [[ $line == *$'\n?'* ]]; then
    listing=${line%$'\n?'*}
    line=${line##*$'\n?'}
    squeue_fault="squeue answered a line not of the format asked: \"${line//$us/|}\""
  fi
  # Another user's jobs, by id: held where a status file names them.
  # Ids and states only, as awk checked them.
  theirs=$(< "$errors")
  rm -f "$errors"
  [ -z "$theirs" ] || eval "slurm_job+=($theirs)"
  while IFS=$us read -r whose id state _ submitted workdir comment command; do
    [ -n "$id" ] || continue
    if [ "$whose" = y ]; then
      # Another user's task of these settings, by their path.
      holds=${id#*_}
      slurm_job[$id]="$state theirs $submitted $holds"
    elif [[ $id != *_* ]]; then
      # A job of no array: a task run as a job step, known by its id alone.
      slurm_job[$id]="$state plain $submitted -1"
      continue
    else
      index=${id#*_}
      rest=$workdir$us$comment$us$command
      [ -n "${judged[$rest]:-}" ] || { judge_job "$workdir" "$comment" "$command"; judged[$rest]=$kind; }
      kind=${judged[$rest]}
      holds=-1
      case $kind in
        yes) holds=$index ;;
        lost*) holds=$index ;;  # these settings, renamed since, it may be
        other*) holds_folder "${settings_of[${kind#other }]}" "$index" ;;
      esac
      path=${kind#* }
      kind=${kind%% *}
      [ "$kind" = apart ] && kind=other
      slurm_job[$id]="$state $kind $submitted $holds"
      [ "$kind" = lost ] && slurm_lost[$id]=$path
    fi
    ((holds >= 0)) || continue
    # Of several jobs of a task, one running first, one ending last.
    case $state in
      RUNNING) rank=3 ;;
      COMPLETING) rank=1 ;;
      *) rank=2 ;;
    esac
    ((rank > ${slurm_rank[$holds]:-0})) || continue
    slurm_rank[$holds]=$rank
    slurm_task[$holds]="$id $state"
  done <<< "$listing"
}

# Which settings a job of work folder $1, comment $2 and command $3 runs,
# into kind: "yes" (these), "other PATH" (another settings file that can be
# read, whose tasks write into OUT_ROOT), "apart PATH" (one whose tasks
# write elsewhere), "lost PATH" (a settings file that is gone or cannot be
# read: the job would fail to start; PATH then the job's folder, apart by
# US, in other and apart) or "unknown". submit marks its array
# with the settings file's path; an array submitted without it shows them
# only as the batch script's argument, which a batch script of one's own
# need not take.
judge_job() {
  local path key script=$3
  kind=unknown
  if [[ $2 != "$mark"* ]]; then
    # The batch script's path, then its arguments.
    while [[ $script == *" "* ]]; do
      script=${script#* }
      [[ $script == /* ]] && path=$script || path=$1/$script
      [ "$path" -ef "$settings_abs" ] && { kind=yes; return; }
    done
    return
  fi
  path=${2#"$mark"}
  [[ $path == /* ]] || path=$1/$path
  if [ "$path" -ef "$settings_abs" ]; then
    kind=yes
    return
  fi
  # Read from the job's folder: a relative OUT_ROOT, or settings that
  # change folder or name $PWD, give each folder its own.
  key=$path$us$1
  [ -n "${settings_of[$key]+set}" ] || { read_settings "$path" "$1"; settings_of[$key]=$settings_read; }
  if [ -z "${settings_of[$key]}" ]; then
    kind="lost $path"
  elif same_root "${settings_of[$key]#* * * }"; then
    kind="other $key"
  else
    kind="apart $key"
  fi
}

# The settings file $1 of a job of work folder $2, read in a subshell as
# the job's task reads it, in that folder, into settings_read: "START END
# STEP ROOT", the range's start and end and a task's length in seconds, and
# the folder its tasks write under by an absolute path (a relative one
# taken from the folder the settings leave the shell in); "" where it cannot
# be read, the script would refuse it, or it takes more than 10 s (a
# settings file on a mount gone dead, or one that waits on something: the
# subshell is left to it).
read_settings() {
  local fd pid
  settings_read=""
  exec {fd}< <(
    exec 2> /dev/null
    unset QUORVEL BASE_INP RANGE_START RANGE_END TASK_HOURS OUT_ROOT
    cd -- "$2" || exit 1
    # shellcheck source=/dev/null
    [ -f "$1" ] && . "$1" > /dev/null < /dev/null || exit 1
    set +e +o pipefail
    for name in QUORVEL BASE_INP RANGE_START RANGE_END TASK_HOURS OUT_ROOT; do [ -n "${!name:-}" ] || exit 1; done
    [[ $TASK_HOURS =~ ^[1-9][0-9]{0,4}$ ]] && ((TASK_HOURS <= 87660)) || exit 1
    case $OUT_ROOT in
      /*) root=$OUT_ROOT ;;
      *) root=$PWD/$OUT_ROOT ;;
    esac
    hour_seconds "$RANGE_START"
    start=$seconds
    hour_seconds "$RANGE_END"
    ((seconds > start)) || exit 1
    echo "$start $seconds $((TASK_HOURS * 3600)) $root"
  )
  pid=$!
  IFS= read -t 10 -r settings_read <&"$fd" || { (($? > 128)) && kill "$pid" 2> /dev/null; settings_read=""; }
  exec {fd}<&-
}

# The index of the task of these settings whose folder task $2 of the
# settings "START END STEP ROOT" ($1, as read_settings gives them, ROOT
# this OUT_ROOT) writes, into holds: -1 where it writes none of theirs.
holds_folder() {
  local rest=$1 start end length from to
  start=${rest%% *} rest=${rest#* }
  end=${rest%% *} rest=${rest#* }
  length=${rest%% *}
  holds=-1
  from=$((start + $2 * length))
  ((from < end)) || return 0  # no such task: it fails at start
  to=$((from + length < end ? from + length : end))
  (((from - range_start) % step == 0 && from >= range_start && from < range_end)) || return 0
  ((to == (from + step < range_end ? from + step : range_end))) && holds=$(((from - range_start) / step))
}

# The absolute path $1 without "." and repeated '/', split into the
# longest leading part that is there (there) and the rest (beyond), without
# "..": two paths name one folder where their parts there are one and the
# same and the rest is the same text. A ".." in the rest undoes the name
# before it, as mkdir -p makes that folder and goes back up from it. No
# process: check may meet many.
split_there() {
  local part parts passes=0
  there=/$1/ beyond=""
  while [[ $there == *//* || $there == */./* ]]; do there=${there//\/\//\/} there=${there//\/.\//\/}; done
  there=${there%/}
  while :; do
    while [ -n "$there" ] && [ ! -e "$there" ]; do
      beyond=/${there##*/}$beyond
      there=${there%/*}
    done
    # (Twice at most: ".." after a file is no folder either way.)
    [[ $beyond == */../* || $beyond == */.. ]] && ((++passes < 3)) || break
    # Once more, with the rest's ".." undone by its text.
    parts=$beyond beyond=""
    while [ -n "$parts" ]; do
      parts=${parts#/} part=${parts%%/*} parts=${parts#"$part"}
      if [ "$part" != .. ]; then
        beyond+=/$part
      elif [ -n "$beyond" ]; then
        beyond=${beyond%/*}
      else
        there+=/..
      fi
    done
    there+=$beyond beyond=""
  done
  there=${there:-/}
}

# Whether the absolute path $1 names OUT_ROOT's folder.
declare -A same_roots=()
our_there="" our_beyond=""
same_root() {
  if [ -z "$our_there" ]; then
    [[ $OUT_ROOT == /* ]] && split_there "$OUT_ROOT" || split_there "$PWD/$OUT_ROOT"
    our_there=$there our_beyond=$beyond
  fi
  if [ -z "${same_roots[$1]:-}" ]; then
    split_there "$1"
    [ "$beyond" = "$our_beyond" ] && [ "$there" -ef "$our_there" ] && same_roots[$1]=yes || same_roots[$1]=no
  fi
  [ "${same_roots[$1]}" = yes ]
}

# Whether the job submitted at $2 (squeue's YYYY-MM-DDTHH:MM:SS, UTC) may
# be the one that started the task whose status says $1: one submitted
# after the task started holds an id Slurm gave again once it lost its
# state, or was requeued (which sets the time anew). Five minutes' grace
# for clocks that differ; a time not read counts as the task's job.
started_by() {
  local time='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}' started submitted
  [[ $2 =~ ^$time$ ]] && [[ $1 =~ \ at\ ($time)Z, ]] || return 0
  started=$(date -u -d "${BASH_REMATCH[1]}Z" +%s 2> /dev/null) &&
    submitted=$(date -u -d "${2}Z" +%s 2> /dev/null) || return 0
  ((submitted <= started + 300))
}

# What Slurm does with a job of state $1, into words: "still running",
# "waits to start" (pending, or requeued once its node was lost) or "is
# held by Slurm".
held_words() {
  case $1 in
    RUNNING | COMPLETING | CONFIGURING | SIGNALING | STAGE_OUT | RESIZING) words="still running" ;;
    PENDING | REQUEUED | REQUEUE_HOLD | REQUEUE_FED | SPECIAL_EXIT | RESV_DEL_HOLD) words="waits to start" ;;
    *) words="is held by Slurm" ;;
  esac
}

# "N of M tasks VERB": the verb as one task takes it ($2) or several ($3).
of_tasks() {
  if (($1 == 1)); then echo "1 of $tasks tasks $2"; else echo "$1 of $tasks tasks $3"; fi
}

# The indices $@ (in order) as --array takes them, runs in a row as
# "first-last", into ranges.
index_ranges() {
  local list=("$@") i from
  ranges=""
  for ((i = 0; i < ${#list[@]}; ++i)); do
    from=${list[i]}
    while ((i + 1 < ${#list[@]} && list[i + 1] == list[i] + 1)); do ((++i)); done
    ranges+="${ranges:+,}$from"
    ((list[i] > from)) && ranges+="-${list[i]}"
  done
}

# Where the settings file of job $1, which Slurm holds for a task, is gone
# or cannot be read, how the task's line goes on into lost_words ($2: what
# Slurm does with the job): held all the same, on the safe side (renamed
# since, they may be these), and a job yet to start will fail to.
lost_note() {
  local path=${slurm_lost[$1]:-}
  lost_words=""
  [ -n "$path" ] || return 0
  path=$(printf %q "$path")
  if [[ $2 == "waits to start"* ]]; then
    lost_words=", but will fail to start: its settings file $path is gone, cannot be read or took over 10 s to read; rerun the task once that job has ended"
  else
    lost_words="; its settings file $path is gone, cannot be read or took over 10 s to read: held all the same, on the safe side"
  fi
}

# check: one line per task that did not complete; the indices to rerun.
# squeue is asked first: a task for which Slurm holds a job of the user's
# (one whose settings write the task's folder, or the one its status file
# records) is running or waits to, whatever its folder says, and a rerun
# beside it would remove the catalogue it writes. Statuses are read after:
# a task that ends as squeue is asked has written how.
check() {
  local i line job state kind submitted holds same words held_job failed=() jobless=() gaps=0 held=0 unsure=0 windowless=0
  ask_squeue
  for ((i = 0; i < tasks; ++i)); do
    task_span "$i"
    line="task $i ($task_from to $task_to)"
    task_outcome "$task_dir"
    job="" state="" same=""
    [[ $outcome =~ ^started.*,\ job\ ([0-9]+(_[0-9]+)?)$ ]] && job=${BASH_REMATCH[1]}
    if [ -n "$job" ] && [ -n "${slurm_job[$job]:-}" ]; then
      read -r state kind submitted holds <<< "${slurm_job[$job]}"
      # Another array's where its settings write another folder for its
      # index: waiting, it will read them as they are; running, it read
      # them as it started, before they were replaced in place, unless it
      # was submitted after the task started (an id Slurm gave again once
      # it lost its state, or a requeue).
      if [ "$kind" = other ] && ((holds != i)); then
        held_words "$state"
        [ "$words" = "waits to start" ] || ! started_by "$outcome" "$submitted" && same=other
      fi
    fi
    held_job=${slurm_task[$i]:-}
    # A task that wrote how it ended was run by the job now ending.
    case $outcome in
      "never started" | started*) ;;
      *) [[ $held_job == *" COMPLETING" ]] && held_job="" ;;
    esac
    if [ -n "$state" ] && [ "$same" != other ]; then
      # The job that started the task: still running, or requeued.
      held_words "$state"
      if [ "$words" = "waits to start" ] &&
        (($(stat -c %Y "${task_dir}status" 2> /dev/null || echo 0) >= slurm_asked - 1)); then
        echo "$line: $outcome, still running (started as squeue was asked)"
      else
        [ "$words" = "waits to start" ] && words="waits to start again"
        lost_note "$job" "$words"
        echo "$line: $outcome, $words (squeue: job $job $state)$lost_words"
      fi
      ((++held))
      continue
    elif [ -n "$held_job" ]; then
      held_words "${held_job#* }"
      lost_note "${held_job%% *}" "$words"
      case $outcome in
        "never started") echo "$line: $words (squeue: job $held_job)$lost_words" ;;
        *) echo "$line: $outcome; a rerun ${words/#still running/is running} (squeue: job $held_job)$lost_words" ;;
      esac
      ((++held))
      continue
    fi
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
    if no_window "$i"; then
      echo "$line: $why: no rerun can succeed"
      ((++windowless))
      continue
    fi
    if [ -n "$squeue_fault" ]; then
      echo "$line: $outcome; Slurm may hold a job of it, running or waiting: $squeue_fault"
      ((++unsure))
      continue
    fi
    case $outcome in
      started*)
        if [ -z "$job" ]; then
          echo "$line: $outcome, never ended, or still running: no Slurm job to look up in squeue"
          jobless+=("$i")
          continue
        elif (($(stat -c %Y "${task_dir}status" 2> /dev/null || echo 0) >= slurm_asked - 1)); then
          echo "$line: $outcome, still running (started as squeue was asked)"
          ((++held))
          continue
        elif [ "$same" = other ]; then
          echo "$line: $outcome, never ended: Slurm holds no job of it (job $job is now one of settings that write other folders: ids start again where Slurm lost its state, and a job reads its settings as it starts)"
        else
          echo "$line: $outcome, never ended: Slurm no longer holds job $job (cancelled, out of time, or its node lost: sacct -j $job says which, where the cluster keeps accounting)"
        fi ;;
      *) echo "$line: $outcome" ;;
    esac
    failed+=("$i")
  done
  ((gaps == tasks)) && { echo "no task scanned anything: see path_cont, f_naming and the templates' channels"; return 1; }
  if ((${#failed[@]} + held + unsure + ${#jobless[@]} + windowless == 0)); then
    echo "all $tasks tasks completed$( ((gaps == 0)) || echo " ($gaps over hours without data they could scan: gaps)")"
    return 0
  fi
  ((held == 0)) || echo "$(of_tasks "$held" "is held by Slurm, running or waiting to" "are held by Slurm, running or waiting to"): check again once they have ended"
  ((unsure == 0)) || echo "$(of_tasks "$unsure" "did not complete and may" "did not complete and may") still run or wait to: check again once squeue answers (a rerun beside a running task removes the catalogue it writes)"
  if ((${#jobless[@]} > 0)); then
    index_ranges "${jobless[@]}"
    echo "$(of_tasks "${#jobless[@]}" "was" "were") started outside Slurm or before their job was recorded ($( ((${#jobless[@]} == 1)) && echo task || echo tasks) $ranges): rerun them once no run of them is left (ps, squeue --me)"
  fi
  ((windowless == 0)) || echo "$(of_tasks "$windowless" holds hold) no whole window: no rerun can succeed; see $(printf 'quorvel_array.sh array %q' "$settings")"
  ((${#failed[@]} == 0)) && return 1
  index_ranges "${failed[@]}"
  echo "$(of_tasks "${#failed[@]}" "did not complete" "did not complete"); rerun them: $(printf '%q submit %q' "$0" "$settings") --array=$ranges"
  return 1
}

case $command in
  array | submit | check | join)
    plan_windows
    # Every task's run would be refused: no rerun can succeed.
    [ -z "$numbered" ] || fail "$settings: $BASE_INP: f_naming \"$naming\" names numbered files (no date pattern): numbered files are not split into tasks of hours; run them in one run" ;;
esac
case $command in
  array)
    refuse_windowless
    echo "0-$((tasks - 1))" ;;
  submit)
    refuse_windowless
    self=$(realpath -- "${BASH_SOURCE[0]}") || fail "$0: cannot tell its own path"
    batch=${SBATCH_FILE:-${self%/*}/quorvel_array.sbatch}
    [ -f "$batch" ] || fail "$settings: the batch script $batch is no file (SBATCH_FILE)"
    marked=$(realpath -- "$settings_path") || fail "$settings: cannot tell its absolute path"
    [[ $marked == *[$'\n'$us]* ]] && fail "$settings: its path $marked holds a line break: squeue could not show it"
    options=("--comment=$mark$marked")
    given=""
    for option in "${@:3}"; do
      case $option in
        --array | --array=* | -a*) given=1 ;;
        --comment | --comment=*) fail "--comment is submit's own: it marks the array as that of $settings (check finds its tasks by it)" ;;
      esac
    done
    [ -n "$given" ] || options+=("--array=0-$((tasks - 1))")
    # The tasks find this script wherever the array is submitted from, in
    # their environment or, where sbatch passes on none (--export=NONE), as
    # the batch script's second argument.
    export QUORVEL_ARRAY=${QUORVEL_ARRAY:-$self}
    exec sbatch "${options[@]}" "${@:3}" "$batch" "$settings" "$QUORVEL_ARRAY" ;;
  hours)
    [ $# -ge 3 ] || fail "$usage"
    task_span "$3"
    echo "$task_from $task_to" ;;
  task)
    index=${SLURM_ARRAY_TASK_ID:-}
    [ -n "$index" ] || fail "SLURM_ARRAY_TASK_ID is not set: submit with quorvel_array.sh submit or sbatch --array"
    task_span "$index"
    dir=$task_dir
    # path_out must exist; a rerun replaces the task's catalogue, since every
    # run appends to it.
    mkdir -p "$dir" || fail "$dir cannot be made"
    # One run of a task at a time: a second (the same index submitted
    # twice) would remove the first's catalogue and append beside it. Where
    # the filesystem keeps no locks the run goes on unguarded.
    exec 9>> "${dir}lock" || fail "${dir}lock cannot be written"
    flock -n -E 75 9 2> /dev/null
    (($? != 75)) || fail "task $index: another run of it holds ${dir}lock (its status file names the job): this one ends, leaving it alone"
    # The job as squeue names it: a job step run by hand (srun) is no
    # array's task.
    job=${SLURM_ARRAY_JOB_ID:+${SLURM_ARRAY_JOB_ID}_$index}
    job=${job:-${SLURM_JOB_ID:-none_$index}}
    echo "started on $(hostname) at $(date -u +%FT%TZ), job $job" > "${dir}status" ||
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
    echo "task $index: $QUORVEL \"${dir}MatchLoc.inp;$task_from;$task_to;\""
    # The program holds the lock as well (fd 9, inherited): killed alone,
    # this shell leaves a run that a second one must not start beside.
    "$QUORVEL" "${dir}MatchLoc.inp;$task_from;$task_to;" 2> "${dir}stderr"
    status=$?
    cat "${dir}stderr" >&2
    { echo "$status"; cat "${dir}stderr"; } > "${dir}status"
    exit "$status" ;;
  check) check ;;
  join)
    [ $# -ge 3 ] || fail "$usage"
    catalogue=$3
    [[ $catalogue == -* ]] && catalogue=./$catalogue
    if ! checked=$(check); then
      checked=$(grep -v '^task ' <<< "$checked")
      fail "${checked//$'\n'/; } ($(printf 'quorvel_array.sh check %q' "$settings") names each task): nothing joined"
    fi
    [ -e "$catalogue" ] && fail "$catalogue exists: remove it first, or name another"
    part=$(mktemp "$catalogue.XXXXXX") || fail "$catalogue: cannot write beside it"
    trap 'rm -f "$part"' EXIT
    # A task rerun while its catalogue is read, or after it, would be joined
    # as it was: each task's status and catalogue are taken as they stand
    # before it is read and must stand so when all are read.
    states=()
    unchanged() {
      local i
      for ((i = 0; i < ${#states[@]}; ++i)); do
        [ "$(task_state "$i")" = "${states[i]}" ] && continue
        task_span "$i"
        fail "task $i ($task_from to $task_to) changed while the catalogues were joined (rerun?): nothing joined; join again once it has ended"
      done
    }
    header="" joined=0
    for ((i = 0; i < tasks; ++i)); do
      states[i]=$(task_state "$i")
      task_span "$i"
      file=${task_dir}ML_detect.eqt
      task_outcome "$task_dir"
      case $outcome in
        completed | gap | "nothing scanned: "*) ;;
        *) fail "task $i ($task_from to $task_to) no longer completed (rerun?): nothing joined; see $(printf 'quorvel_array.sh check %q' "$settings")" ;;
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
