"""Reference for the companion order of Quicksort_Index, written separately
from the C++ from the algorithm's statement (1-based, insertion for pieces of
at most 7 keys, pivot generator fx = (fx*211 + 1663) mod 7875 from 0 on every
call, larger side pushed). Reads one array of keys per input line and prints
the sorted keys, '|', and the companion (original 0-based positions)."""
import sys


def sort(keys):
    n = len(keys)
    arr = [None] + list(keys)
    comp = [None] + list(range(n))
    stack = []
    l, ir, fx = 1, n, 0
    while True:
        if ir - l < 7:
            for j in range(l + 1, ir + 1):
                a, b = arr[j], comp[j]
                i = j - 1
                while i >= 1 and arr[i] > a:
                    arr[i + 1], comp[i + 1] = arr[i], comp[i]
                    i -= 1
                arr[i + 1], comp[i + 1] = a, b
            if not stack:
                return arr[1:], comp[1:]
            l, ir = stack.pop()
            continue
        fx = (fx * 211 + 1663) % 7875
        iq = l + (ir - l + 1) * fx // 7875
        a, b = arr[iq], comp[iq]
        arr[iq], comp[iq] = arr[l], comp[l]
        i, j = l, ir
        while True:
            while j >= 1 and a < arr[j]:
                j -= 1
            if j <= i:
                arr[i], comp[i] = a, b
                break
            arr[i], comp[i] = arr[j], comp[j]
            i += 1
            while i <= n and arr[i] < a:
                i += 1
            if j <= i:
                arr[j], comp[j] = a, b
                i = j
                break
            arr[j], comp[j] = arr[i], comp[i]
            j -= 1
        if ir - i >= i - l:
            stack.append((i + 1, ir))
            ir = i - 1
        else:
            stack.append((l, i - 1))
            l = i + 1


for line in sys.stdin:
    if line.strip():
        keys, comp = sort([float(v) for v in line.split()])
        print(" ".join(repr(k) for k in keys), "|", " ".join(str(c) for c in comp))
