#!/usr/bin/env python3
"""Generates the engine's Unicode tables (case mappings, canonical decompositions, combining classes and
the Final_Sigma context properties) from the pinned Unicode Character Database files in
engine/third_party/unicode (UnicodeData.txt, SpecialCasing.txt, DerivedCoreProperties.txt).

Usage: gen-unicode-tables.py UCD_DIR OUTPUT.inc
"""
import os
import re
import sys

MAX_CP = 0x110000
BLOCK = 128
HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3


def version_of(path):
    with open(path, encoding="utf-8") as f:
        m = re.match(r"#\s*\S+-(\d+\.\d+\.\d+)\.txt", f.readline())
    if not m:
        sys.exit(f"no version line in {path}")
    return m.group(1)


def parse_seq(field):
    return [int(x, 16) for x in field.split()]


def main(ucd, out_path):
    unicode_data = os.path.join(ucd, "UnicodeData.txt")
    special = os.path.join(ucd, "SpecialCasing.txt")
    derived = os.path.join(ucd, "DerivedCoreProperties.txt")
    version = version_of(special)
    if version_of(derived) != version:
        sys.exit("SpecialCasing.txt and DerivedCoreProperties.txt are of different Unicode versions")

    ccc = {}
    decomp = {}
    lower = {}
    upper = {}
    with open(unicode_data, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            cp = int(fields[0], 16)
            if fields[3] != "0":
                ccc[cp] = int(fields[3])
            if fields[5] and not fields[5].startswith("<"):
                decomp[cp] = parse_seq(fields[5])
            if fields[12]:
                upper[cp] = [int(fields[12], 16)]
            if fields[13]:
                lower[cp] = [int(fields[13], 16)]

    final_sigma = None
    with open(special, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = [p.strip() for p in line.split(";")]
            cp = int(parts[0], 16)
            conditions = parts[4] if len(parts) > 4 else ""
            if conditions:
                # Only the language-independent context is wanted; language-specific rows are left out.
                if conditions == "Final_Sigma":
                    final_sigma = (cp, parse_seq(parts[1]))
                continue
            lower[cp] = parse_seq(parts[1])
            upper[cp] = parse_seq(parts[3])
    if final_sigma is None or len(final_sigma[1]) != 1:
        sys.exit("SpecialCasing.txt has no single-character Final_Sigma row")

    cased = set()
    ignorable = set()
    with open(derived, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            rng, prop = [p.strip() for p in line.split(";")[:2]]
            if prop not in ("Cased", "Case_Ignorable"):
                continue
            lo, _, hi = rng.partition("..")
            lo = int(lo, 16)
            hi = int(hi, 16) if hi else lo
            (cased if prop == "Cased" else ignorable).update(range(lo, hi + 1))

    def full_decomp(cp):
        if HANGUL_FIRST <= cp <= HANGUL_LAST:
            return None  # algorithmic, done in code
        d = decomp.get(cp)
        if d is None:
            return [cp]
        out = []
        for c in d:
            out.extend(full_decomp(c) or [c])
        return out

    pool = []
    pool_index = {}

    def intern(seq):
        key = tuple(seq)
        if key not in pool_index:
            pool_index[key] = len(pool)
            pool.extend(seq)
        return pool_index[key]

    records = []
    record_index = {}
    cp_record = [0] * MAX_CP
    identity = (0, 0, 0, 0, 0, 0)
    records.append(identity)
    record_index[identity] = 0
    for cp in range(MAX_CP):
        c = ccc.get(cp, 0)
        flags = (1 if cp in cased else 0) | (2 if cp in ignorable else 0)
        low = lower.get(cp, [cp])
        folded = []
        for x in low:
            folded.extend(full_decomp(x) or [x])
        low_off = low_len = 0
        if folded != [cp]:
            low_off, low_len = intern(folded), len(folded)
        up = upper.get(cp, [cp])
        up_off = up_len = 0
        if up != [cp]:
            up_off, up_len = intern(up), len(up)
        rec = (c, flags, low_len, up_len, low_off, up_off)
        if rec not in record_index:
            record_index[rec] = len(records)
            records.append(rec)
        cp_record[cp] = record_index[rec]

    blocks = []
    block_index = {}
    stage1 = []
    for start in range(0, MAX_CP, BLOCK):
        blk = tuple(cp_record[start:start + BLOCK])
        if blk not in block_index:
            block_index[blk] = len(blocks)
            blocks.append(blk)
        stage1.append(block_index[blk])

    if len(records) >= 1 << 16 or len(blocks) * BLOCK >= 1 << 16 or len(pool) >= 1 << 16:
        sys.exit("tables outgrew their 16-bit indexes")
    if max(r[2] for r in records) > 255 or max(r[3] for r in records) > 255:
        sys.exit("a mapping is longer than 255 characters")

    def rows(values, per_line=24):
        vals = list(values)
        return ",\n".join(
            "  " + ",".join(str(v) for v in vals[i:i + per_line]) for i in range(0, len(vals), per_line))

    with open(out_path + ".tmp", "w", encoding="utf-8") as out:
        out.write("// Generated by scripts/gen-unicode-tables.py from the Unicode Character Database; do not edit.\n")
        out.write(f'inline constexpr char UNICODE_VERSION[] = "{version}";\n')
        out.write(f"inline constexpr unsigned BLOCK_SHIFT = {BLOCK.bit_length() - 1};\n")
        out.write(f"inline constexpr char32_t FINAL_SIGMA_CAPITAL = {final_sigma[0]};\n")
        out.write(f"inline constexpr char32_t FINAL_SIGMA_SMALL = {final_sigma[1][0]};\n")
        out.write(f"inline constexpr std::uint16_t STAGE1[{len(stage1)}] = {{\n{rows(stage1)}}};\n")
        out.write(f"inline constexpr std::uint16_t STAGE2[{len(blocks) * BLOCK}] = {{\n")
        out.write(rows(v for blk in blocks for v in blk))
        out.write("};\n")
        out.write(f"inline constexpr CharRecord RECORDS[{len(records)}] = {{\n")
        out.write(",\n".join("  {%d,%d,%d,%d,%d,%d}" % r for r in records))
        out.write("};\n")
        out.write(f"inline constexpr char32_t POOL[{max(len(pool), 1)}] = {{\n{rows(pool or [0], 12)}}};\n")
    os.replace(out_path + ".tmp", out_path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
