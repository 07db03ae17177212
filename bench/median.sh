# Sourced by the benchmark scripts that print medians.

# The median of the whole numbers on standard input, one per line (of the middle two, their
# mean rounded down).
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2] + a[NR/2+1]) / 2)}'; }
