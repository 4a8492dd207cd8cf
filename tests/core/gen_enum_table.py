"""Writes a C++ table pairing every public enumerant's registry value with the
value our GL header gives it, so a test can compare the two."""
import sys

registry, output = sys.argv[1], sys.argv[2]
rows = []
seen = set()
for line in open(registry, encoding="utf-8"):
    if line.startswith("#") or line.startswith("name\t") or not line.strip():
        continue
    name, value = line.split("\t")[:2]
    if name in seen:
        continue
    seen.add(name)
    rows.append((name, value))
with open(output, "w", encoding="utf-8") as out:
    out.write("// Generated from the public registry's enumerant list.\n")
    out.write('#include "tests/core/enum_table.h"\n#include <GL/gl.h>\n\n')
    out.write("const EnumRow kRegistryEnums[] = {\n")
    for name, value in rows:
        out.write(f'    {{"{name}", {value}u, static_cast<unsigned long long>({name})}},\n')
    out.write("};\nconst int kRegistryEnumCount = sizeof(kRegistryEnums) / sizeof(kRegistryEnums[0]);\n")
