"""The README's host code must be the part of examples/fec_roundtrip.cpp
between its two "// [host-flow]" lines, byte for byte.
Arguments: README.md fec_roundtrip.cpp"""
import re
import sys

readme, example = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
parts = example.split("// [host-flow]\n")
if len(parts) != 3:
    sys.exit("FAIL: fec_roundtrip.cpp needs exactly two '// [host-flow]' lines")
section = readme.split("## Using it from a host", 1)
if len(section) != 2:
    sys.exit("FAIL: README.md has no 'Using it from a host' section")
block = re.search(r"```cpp\n(.*?)```", section[1], re.S)
if block is None:
    sys.exit("FAIL: no cpp block in 'Using it from a host'")
if block.group(1) != parts[1]:
    sys.exit("FAIL: the README's host code is not the one of examples/fec_roundtrip.cpp;\n"
             "copy the lines between the two '// [host-flow]' markers into the README")
print("README host code matches examples/fec_roundtrip.cpp")
