# Sourced by the benchmark scripts: what they measure is a program with the processes it starts.

# Every descendant of a process (itself included), from the parent links of `ps`.
descendants() {
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2 }
    END {
      keep[root] = 1
      do {
        changed = 0
        for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; changed = 1 }
      } while (changed)
      for (p in keep) printf "%s ", p
    }'
}
