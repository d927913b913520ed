#!/usr/bin/env python3
"""Turns a Vietnamese word list (one word per line, UTF-8) into Telex key lines.

Usage: make_telex_words.py vi_VN.dic > telex_words.txt
Every second word types its tone key right after the toned vowel (free order), the
others type it last. Lines are "keys<TAB>word"; the benchmark reads only the keys.
"""
import sys
import unicodedata

MARKS = {'\u0302': 'circ', '\u0306': 'breve', '\u031b': 'horn'}
TONES = {'\u0301': 's', '\u0300': 'f', '\u0309': 'r', '\u0303': 'x', '\u0323': 'j'}


def letters(word):
    out = []
    for ch in word:
        if ch == 'đ':
            out.append(('d', 'stroke', None))
            continue
        d = unicodedata.normalize('NFD', ch)
        base, mark, tone = d[0], None, None
        for m in d[1:]:
            if m in MARKS:
                mark = MARKS[m]
            elif m in TONES:
                tone = TONES[m]
            else:
                return None
        if not ('a' <= base <= 'z'):
            return None
        out.append((base, mark, tone))
    return out


def telex(word, free_order):
    ls = letters(word)
    if not ls:
        return None
    keys, tone, tone_at = [], None, -1
    for i, (b, m, t) in enumerate(ls):
        keys.append(b)
        if m == 'circ':
            keys.append(b)
        elif m in ('breve', 'horn'):
            # ươ is typed uow: the w on the o horns both.
            nxt = ls[i + 1] if i + 1 < len(ls) else None
            if not (b == 'u' and nxt and nxt[0] == 'o' and nxt[1] == 'horn'):
                keys.append('w')
        elif m == 'stroke':
            keys.append('d')
        if t:
            if tone:
                return None
            tone, tone_at = t, len(keys)
    if tone:
        if free_order:
            keys.insert(tone_at, tone)
        else:
            keys.append(tone)
    return ''.join(keys)


def main():
    seen = set()
    n = 0
    for line in open(sys.argv[1], encoding='utf-8'):
        w = line.strip().split('/')[0]
        if not w or w != w.lower() or w in seen:
            continue
        seen.add(w)
        k = telex(w, n % 2 == 1)
        if k and len(k) <= 32:
            print(f'{k}\t{w}')
            n += 1


main()
