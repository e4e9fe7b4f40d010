# Writes seeds of mseed_fuzz that reach the damaged-record paths, made from
# the reference files: make_mseed_seeds.py <tests/data/mseed> <folder>
import struct, sys
src, out = sys.argv[1], sys.argv[2]
def read(name):
    return bytearray(open(src + "/" + name, "rb").read())
def data_offset(r, at, big):
    return struct.unpack(">H" if big else "<H", bytes(r[at + 44:at + 46]))[0]
def word_index(at, big, k):
    return at + 4 * k + (3 if big else 0)
# Xn of the first record one off: its last sample is not Xn.
for name, big in (("int32_Steim2_bigEndian.mseed", True), ("int32_Steim1_littleEndian.mseed", False)):
    r = read(name)
    r[word_index(data_offset(r, 0, big), big, 2)] ^= 1
    open(out + "/xn_" + name, "wb").write(r)
# The first difference word one off.
r = read("int32_Steim2_littleEndian.mseed")
r[word_index(data_offset(r, 0, False), False, 3)] ^= 1
open(out + "/difference_int32_Steim2_littleEndian.mseed", "wb").write(r)
# Of two records, the first's first Steim-2 word of code 2 or 3 with a
# decode nibble that names no packing.
r = read("test.mseed")
frame = data_offset(r, 0, True)
for k in range(3, 16):
    code = (struct.unpack(">I", bytes(r[frame:frame + 4]))[0] >> (30 - 2 * k)) & 3
    if code == 2:
        r[frame + 4 * k] &= 0x3F
    if code == 3:
        r[frame + 4 * k] |= 0xC0
    if code >= 2:
        break
open(out + "/decode_nibble_test.mseed", "wb").write(r)
# Two records, the second damaged; and cut inside the second.
r = read("test.mseed")
damaged = bytearray(r)
damaged[word_index(4096 + data_offset(r, 4096, True), True, 2)] ^= 1
open(out + "/second_damaged_test.mseed", "wb").write(damaged)
open(out + "/cut_test.mseed", "wb").write(r[:4096 + 300])
open(out + "/cut_in_header_test.mseed", "wb").write(r[:4096 + 30])
