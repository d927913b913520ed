#!/usr/bin/env python3
"""Builds language/suggest_tables_data.cpp from the lists in data/suggest and the corpus counts.

  build_tables.py            write the source
  build_tables.py --check    fail unless the committed source is what the lists give

The follower lines and word weights not written by hand come from the training counts in
data/counts (never the dev, test or held-out text); the same inputs give the same bytes.
"""
import math
import os
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
COUNTS = os.path.join(ROOT, "data", "counts")
OUT = os.path.join(ROOT, "language", "suggest_tables_data.cpp")

FOLLOWER_LINES = 581
FOLLOWERS = 1292
MAX_FOLLOWERS_PER_LINE = 20
WEIGHT_WORDS = 1222
WEIGHT_SLOPE = 5.0  # weight = 45 - slope * ln(1 + rank), within 2..44; 5 chosen on the dev split


def fail(msg):
    sys.exit("build_tables: " + msg)


def lines(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]


def b(s):
    return s.encode("utf-8")


def check_word(w, where):
    if w != unicodedata.normalize("NFC", w) or w != w.lower() or not w or " " in w:
        fail(f"{where}: '{w}' is not a lower-case NFC word")


def check_unique(items, where):
    if len(set(items)) != len(items):
        fail(f"{where}: duplicate entries")


def check_count(items, n, where):
    if len(items) != n:
        fail(f"{where}: {len(items)} entries, expected {n}")


def read_counts(name):
    with open(os.path.join(COUNTS, name), encoding="utf-8") as f:
        for l in f:
            if l.startswith("#"):
                continue
            key, count = l.rstrip("\n").split("\t")[:2]
            yield key, int(count)


def build():
    top = {}
    for l in lines("top_syllables.txt"):
        letter, words = l.split(":", 1)
        top[letter] = words.split()
        for w in top[letter]:
            check_word(w, "top_syllables")
        if len(top[letter]) > 32:
            fail("top_syllables: more than 32 in a row")
    if sorted(top) != [chr(c) for c in range(ord("a"), ord("z") + 1)]:
        fail("top_syllables: need the rows a..z")
    misses = lines("top_syllables_misses.txt")

    proper = []
    for l in lines("proper_noun_pairs.txt"):
        head, words = l.split(":", 1)
        check_word(head, "proper_noun_pairs")
        ws = words.split()
        for w in ws:
            check_word(w, "proper_noun_pairs")
        proper.append((head, "|" + "|".join(ws) + "|"))
    check_count(proper, 41, "proper_noun_pairs")

    brands = [tuple(l.split(" ", 1)) for l in lines("brand_forms.txt")]
    for k, form in brands:
        check_word(k, "brand_forms")
        if form.lower() != k:
            fail(f"brand_forms: '{form}' is not a casing of '{k}'")
    check_unique([k for k, _ in brands], "brand_forms")

    swear = lines("english_swear_words.txt")
    check_count(swear, 17, "english_swear_words")
    if swear != sorted(swear, key=b) or any(not w.isascii() or not w.isalpha() for w in swear):
        fail("english_swear_words: must be sorted lower-case ASCII")
    offensive_words = lines("offensive_words.txt") + swear
    for w in offensive_words:
        check_word(w, "offensive_words")
    check_unique(offensive_words, "offensive_words")
    check_count(offensive_words, 60, "offensive_words")

    def phrase_ok(p, n, where):
        ws = p.split(" ")
        if len(ws) != n:
            fail(f"{where}: '{p}' is not {n} words")
        for w in ws:
            check_word(w, where)

    pairs = sorted(lines("offensive_pairs.txt"), key=b)
    for p in pairs:
        phrase_ok(p, 2, "offensive_pairs")
    check_unique(pairs, "offensive_pairs")
    check_count(pairs, 45, "offensive_pairs")

    expressions, curses = [], []
    for l in lines("three_word_expressions.txt"):
        curse = l.startswith("! ")
        e = l[2:] if curse else l
        phrase_ok(e, 3, "three_word_expressions")
        expressions.append(e)
        if curse:
            curses.append(e)
    check_unique(expressions, "three_word_expressions")
    check_count(expressions, 27, "three_word_expressions")
    triples = sorted(lines("offensive_triples.txt") + curses, key=b)
    for t in triples:
        phrase_ok(t, 3, "offensive_triples")
    check_unique(triples, "offensive_triples")
    check_count(triples, 34, "offensive_triples")
    if not set(curses) <= set(triples) or not set(swear) <= set(offensive_words):
        fail("the filter must block every curse and swear word")

    do_not_correct = lines("do_not_correct.txt")
    for w in do_not_correct:
        check_word(w, "do_not_correct")
    check_unique(do_not_correct, "do_not_correct")

    syllables = {w: c for w, c in read_counts("syllables.tsv")}
    with open(os.path.join(COUNTS, "vietnamese_common.txt"), encoding="utf-8") as f:
        common = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    # Syllables by training count (on the dev split this beat the conversational list's order and
    # a mix of the two), the conversational list only breaking in for syllables the corpus lacks.
    ranked, seen = [], set()
    for w in sorted(syllables, key=lambda w: (-syllables[w], b(w))) + common:
        if w in syllables and w not in seen:
            seen.add(w)
            ranked.append(w)

    bad_pair = set(pairs)
    bad_word = set(offensive_words)

    # Follower lines.
    followers = {}
    for l in lines("follower_seeds.txt"):
        ws = l.split(" ")
        for w in ws:
            check_word(w, "follower_seeds")
        followers[ws[0]] = ws[1:]
    succ = {}
    for key, count in read_counts("bigrams.tsv"):
        w1, w2 = key.split(" ")
        if count < 2 or w2 not in syllables or w2 == w1 or w2 in bad_word or f"{w1} {w2}" in bad_pair:
            continue
        succ.setdefault(w1, []).append((count, w2))
    for v in succ.values():
        v.sort(key=lambda cw: (-cw[0], b(cw[1])))
    heads = [w for w in ranked if w in succ and w not in followers and w not in bad_word]
    heads = heads[: FOLLOWER_LINES - len(followers)]
    if len(heads) + len(followers) != FOLLOWER_LINES:
        fail("not enough follower heads in the counts")
    for h in heads:
        followers[h] = [succ[h][0][1]]
    extra = FOLLOWERS - sum(len(v) for v in followers.values())
    totals = {h: sum(c for c, _ in succ[h]) for h in heads}
    pool = []
    for h in heads:
        for k, (count, w) in enumerate(succ[h][1:MAX_FOLLOWERS_PER_LINE], start=1):
            # By the follower's share of its head's successors (dev split: better than raw counts).
            pool.append((-count / totals[h], k, b(h), h, w))
    pool.sort()
    if len(pool) < extra:
        fail("not enough followers in the counts")
    taken = {}
    for _, k, _, h, w in pool[:extra]:
        taken.setdefault(h, []).append((k, w))
    for h, kw in taken.items():
        followers[h] += [w for _, w in sorted(kw)]
    phrase_lines = [" ".join([h] + followers[h]) + "\n" for h in sorted(followers, key=b)]
    check_count(phrase_lines, FOLLOWER_LINES, "followerPhrases")
    if sum(len(v) for v in followers.values()) != FOLLOWERS:
        fail("followerPhrases: wrong follower total")
    if any(not 1 <= len(v) <= MAX_FOLLOWERS_PER_LINE for v in followers.values()):
        fail("followerPhrases: 1 to 20 followers a line")
    text = "".join(phrase_lines)
    if len(b(text)) >= 65536:
        fail("followerPhrases: must stay under 64 KiB")

    # Word weights: the hand-written rows, then swear words, brands and chat words, then syllables.
    weights = {}
    for l in lines("weight_seeds.txt"):
        w, v = l.split(" ")
        weights[w] = int(v)
    for w in swear:
        weights.setdefault(w, 3)
    for k, _ in brands:
        if k.isascii():
            weights.setdefault(k, 6)
    for w in " ".join(lines("chat_words.txt")).split():
        weights.setdefault(w, 5)
    rank = 0
    for w in ranked:
        if len(weights) == WEIGHT_WORDS:
            break
        if w in weights or w in bad_word:
            continue
        weights[w] = max(2, min(44, round(45 - WEIGHT_SLOPE * math.log(1 + rank))))
        rank += 1
    for w, v in weights.items():
        check_word(w, "wordWeights")
        if not 2 <= v <= 50:
            fail(f"wordWeights: {w} {v} outside 2..50")
    check_count(list(weights), WEIGHT_WORDS, "wordWeights")

    return dict(top=top, misses=misses, proper=proper, brands=brands, offensive_words=offensive_words,
                pairs=pairs, triples=triples, expressions=expressions, swear=swear,
                phrase_lines=phrase_lines, weights=weights, do_not_correct=do_not_correct)


def c_str(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def render(t):
    o = ["// Generated by data/suggest/build_tables.py from data/suggest and data/counts; do not edit.\n",
         '#include "language/suggest_tables.h"\n\n', "namespace sln::tables {\n\n"]
    o.append("const char* const kTopSyllableRows[26] = {\n")
    for letter in sorted(t["top"]):
        o.append(f"    {c_str(' '.join(t['top'][letter]))},\n")
    o.append("};\n")
    o.append(f"const char* const kTopSyllableExpectedMisses = {c_str(' '.join(t['misses']))};\n\n")
    o.append("const ProperNounRow kProperNounPairs[] = {\n")
    o += [f"    {{{c_str(h)}, {c_str(w)}}},\n" for h, w in t["proper"]]
    o.append(f"}};\nconst size_t kProperNounPairCount = {len(t['proper'])};\n\n")
    o.append("const BrandRow kBrandForms[] = {\n")
    o += [f"    {{{c_str(k)}, {c_str(f)}}},\n" for k, f in t["brands"]]
    o.append(f"}};\nconst size_t kBrandFormCount = {len(t['brands'])};\n\n")
    for name, key in (("kOffensiveWords", "offensive_words"), ("kOffensivePairs", "pairs"),
                      ("kOffensiveTriples", "triples"), ("kThreeWordExpressions", "expressions"),
                      ("kEnglishSwearWords", "swear"), ("kDoNotCorrect", "do_not_correct")):
        items = t[key]
        o.append(f"const char* const {name}[] = {{\n")
        o += [f"    {c_str(s)},\n" for s in items]
        count = {"kOffensiveWords": "kOffensiveWordCount", "kOffensivePairs": "kOffensivePairCount",
                 "kOffensiveTriples": "kOffensiveTripleCount",
                 "kThreeWordExpressions": "kThreeWordExpressionCount",
                 "kEnglishSwearWords": "kEnglishSwearWordCount", "kDoNotCorrect": "kDoNotCorrectCount"}[name]
        o.append(f"}};\nconst size_t {count} = {len(items)};\n\n")
    o.append("const char kFollowerPhrases[] =\n")
    offsets, pos = [], 0
    for l in t["phrase_lines"]:
        offsets.append(pos)
        pos += len(b(l))
        o.append(f"    {c_str(l)}\n")
    o.append(";\n")
    o.append(f"const size_t kFollowerPhrasesSize = {pos};\n")
    o.append("const uint16_t kFollowerLineOffsets[] = {\n")
    for i in range(0, len(offsets), 12):
        o.append("    " + ", ".join(str(x) for x in offsets[i:i + 12]) + ",\n")
    o.append(f"}};\nconst size_t kFollowerLineCount = {len(offsets)};\n\n")
    o.append("const WordWeight kWordWeights[] = {\n")
    for w in sorted(t["weights"], key=b):
        o.append(f"    {{{c_str(w)}, {t['weights'][w]}}},\n")
    o.append(f"}};\nconst size_t kWordWeightCount = {len(t['weights'])};\n\n")
    o.append("}  // namespace sln::tables\n")
    return "".join(o)


def main():
    text = render(build())
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        with open(OUT, encoding="utf-8") as f:
            if f.read() != text:
                fail("language/suggest_tables_data.cpp is not what the lists give; run data/suggest/build_tables.py")
        return
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
