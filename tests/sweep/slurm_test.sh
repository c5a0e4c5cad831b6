#!/usr/bin/env bash
# A real Slurm cluster of one node on this machine: munged with its own key and socket,
# slurmctld and slurmd on loopback ports with their own state, spool and logs, all in a
# scratch folder and stopped at the end whatever happens. The README's job-array script runs
# a sweep in four shards; merged, they must be the table of the same sweep run here.
set -euo pipefail
sweep=$(realpath "$1")
script=$(realpath "$2")
plan=(--preset Rocket --steps 40 --vary B3=0.3,0.4,0.5 --vary SpeedY2=0:0.2:3)

# Only a machine that cannot hold the cluster skips; a daemon that does not start fails.
for tool in munged mungekey slurmctld slurmd sbatch sinfo scancel python3 timeout; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/install-deps.sh installs slurm-wlm and munge)"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "skipped: slurmd runs jobs as their user only when started as root"; exit 77; }

fail() {
  echo "FAILED: $1"
  for log in "$scratch"/*.log "$scratch"/work/*.log; do
    [ -f "$log" ] && { echo "--- $log"; tail -n 30 "$log"; }
  done
  exit 1
}

scratch=$(mktemp -d)
chmod 700 "$scratch"
pids=()  # the daemons, children of this shell, slurmd first
stop() {
  [ -n "${SLURM_CONF:-}" ] && [ ${#pids[@]} -gt 0 ] && { timeout 10 scancel --quiet --partition=sweep 2>/dev/null || true; }
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap stop EXIT

# Two free loopback ports, for slurmctld and slurmd.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

mkdir -p "$scratch"/{munge,state,spool,work}
mungekey --create --keyfile="$scratch/munge/munge.key" 2>"$scratch/mungekey.log" \
  || dd if=/dev/urandom of="$scratch/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 600 "$scratch/munge/munge.key"
socket="$scratch/munge/munge.socket"
munged -F --force --socket="$socket" --key-file="$scratch/munge/munge.key" \
  --pid-file="$scratch/munge/munged.pid" --log-file="$scratch/munged.log" \
  --seed-file="$scratch/munge/munged.seed" 2>>"$scratch/munged.log" &
pids+=($!)
for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
kill -0 "${pids[0]}" 2>/dev/null && [ -S "$socket" ] || fail "munged did not start"

cpus=$(nproc)
export SLURM_CONF="$scratch/slurm.conf"
cat >"$SLURM_CONF" <<CONF
ClusterName=tessaline
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$(id -un)
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
ReturnToService=2
MaxArraySize=100
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=sweep Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF

slurmctld -D -i 2>>"$scratch/slurmctld.log" &
pids=($! "${pids[@]}")
slurmd -D -N localhost 2>>"$scratch/slurmd.log" &
pids=($! "${pids[@]}")
sleep 0.5
for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || fail "a daemon ended at its start"; done

# The node is up once slurmctld has heard from slurmd.
up=0
for _ in $(seq 150); do
  state=$(sinfo -h -n localhost -o %t 2>/dev/null || true)
  case "$state" in idle*|mix*|alloc*) up=1; break ;; esac
  sleep 0.2
done
[ $up -eq 1 ] || fail "the node did not come up (state '$state')"

work="$scratch/work"
# A job array that hangs fails the test in two minutes, and the trap still stops the cluster.
job=$(cd "$work" && TESSALINE_SWEEP="$sweep" timeout 120 sbatch --parsable --wait --array=0-3 \
  --cpus-per-task=1 --chdir="$work" --export=ALL "$script" "${plan[@]}") \
  || fail "the job array failed or did not end within 120 s"
echo "job array $job done"
ls "$work"

"$sweep" merge "$work/merged.csv" "$work"/shard-{0,1,2,3}.csv --map "drift=$work/merged.png"
"$sweep" "${plan[@]}" --quiet --results "$work/local.csv" --map "drift=$work/local.png"
if ! cmp "$work/merged.csv" "$work/local.csv"; then
  diff "$work/merged.csv" "$work/local.csv" | head -20
  exit 1
fi
cmp "$work/merged.png" "$work/local.png"
echo "the cluster's four shards merged are the local table and map"
