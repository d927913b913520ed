# Vietnamese syllable spelling: validity under the onset/rime/tone rules and canonical old-style tone placement.
import unicodedata

ONSETS = set("b c ch d đ g gh gi h k kh kr l m n ng ngh nh p ph qu r s t th tr v x".split()) | {""}

RIMES_ALL_TONES = set("""a e i o u y â ă ê ô ơ ư ai am an ao au ay em en eo ia im in iu iê oa oe oi om on oo oă ua ui um un uy uâ uê uô uơ yê âm ân âu ây ăm ăn êm ên êu ôi ôm ôn ơi ơm ơn ưa ưi ưm ưn ưu ươ ang anh eng inh iêm iên iêu oai oam oan oao oay oem oen oeo ong oăm oăn ung uya uyn uyu uân uây uên uôi uôm uôn yêm yên yêu âng ăng êng ênh ông ưng ươi ươm ươn ươu iêng oang oanh oong oăng uynh uyên uâng uênh uông yêng ương""".split())
RIMES_STOP = set("""ac ak ap at ec ep et ip it oc op ot uc up ut âc âp ât ăc ăk ăp ăt êp êt ôc ôp ôt ơp ơt ưc ưt ach ich iêc iêp iêt oac oap oat oet ooc oăc oăt uyt uât uôc uôt yêt êch ươc ươp ươt oach uych uyêt uêch""".split())

VOWELS = set("aeiouyâăêôơư")
# combining mark -> tone number (1 acute, 2 grave, 3 hook above, 4 tilde, 5 dot below)
TONE_MARKS = {"\u0301": 1, "\u0300": 2, "\u0309": 3, "\u0303": 4, "\u0323": 5}
TONE_CHARS = {v: k for k, v in TONE_MARKS.items()}
BASE_MARKS = {"\u0302", "\u0306", "\u031b"}  # circumflex, breve, horn


def split_tone(syl):
    """(toneless NFC text, tone) or None when the text carries two tones or a foreign mark."""
    tone = 0
    out = []
    for ch in unicodedata.normalize("NFD", syl):
        if ch in TONE_MARKS:
            if tone:
                return None
            tone = TONE_MARKS[ch]
        else:
            out.append(ch)
    base = unicodedata.normalize("NFC", "".join(out))
    for ch in base:
        if not (("a" <= ch <= "z") or ch in "âăêôơưđ"):
            return None
    return base, tone


def onset_split(base):
    """Candidate (onset, rime) splits of a toneless syllable."""
    n = len(base)
    pos = next((i for i, c in enumerate(base) if c in VOWELS), n)
    if base.startswith("qu") and n >= 3 and pos == 1 and base[2] in VOWELS:
        # qu takes the u; the rime may also start at that u (quynh)
        return [("qu", base[2:]), ("qu", base[1:])]
    cands = [pos]
    if base.startswith("gi") and n >= 3 and base[2] in VOWELS:
        cands = [2, pos]
    return [(base[:o], base[o:]) for o in cands]


def parse(base, tone):
    """(onset, rime) of a valid syllable, or None."""
    for onset, rime in onset_split(base):
        if onset not in ONSETS or not rime:
            continue
        if onset == "k" and rime[0] not in "eêiy":
            continue
        # c before e/ê/i/y, g before e/ê/i, ng before e/ê/i are spelled k, gh, ngh
        if onset == "c" and rime[0] in "eêiy":
            continue
        if onset in ("g", "ng") and rime[0] in "eêi":
            continue
        if onset in ("gh", "ngh") and rime[0] not in "eêi":
            continue
        if onset == "gi" and rime[0] == "i":
            continue
        if rime in RIMES_ALL_TONES or (rime in RIMES_STOP and tone in (0, 1, 5)):
            if rime in RIMES_STOP and tone == 0:
                continue  # a stop rime always carries acute or dot below
            return onset, rime
    # gi + i rimes are written gì, gìn: the i of gi is the vowel
    if base.startswith("gi") and (len(base) == 2 or base[2] not in VOWELS):
        rime = base[1:]
        if rime in RIMES_ALL_TONES or (rime in RIMES_STOP and tone in (1, 5)):
            return "g", rime
    return None


def tone_index(onset, rime):
    """Index in the rime of the vowel that carries the tone, old style."""
    vs = [i for i, c in enumerate(rime) if c in VOWELS]
    for i in vs:
        if rime[i] == "ơ":
            return i
    for i in vs:
        if rime[i] in "âăêôư":
            # ươ puts the tone on ơ (handled above); ư alone or uư... takes it here
            return i
    last = vs[-1]
    has_final = last < len(rime) - 1
    if len(vs) == 1:
        return vs[0]
    if has_final:
        return vs[-1]
    if len(vs) >= 3:
        return vs[1]
    return vs[0]


def canonical(word):
    """Lower-case NFC old-style spelling of a valid syllable, or None."""
    w = unicodedata.normalize("NFC", word.lower())
    st = split_tone(w)
    if st is None:
        return None
    base, tone = st
    p = parse(base, tone)
    if p is None:
        return None
    onset, rime = p
    if tone == 0:
        return base
    i = len(base) - len(rime) + tone_index(onset, rime)
    nfd = unicodedata.normalize("NFD", base[i]) + TONE_CHARS[tone]
    return base[:i] + unicodedata.normalize("NFC", nfd) + base[i + 1:]


VIET_LETTERS = set("àáảãạăằắẳẵặâầấẩẫậèéẻẽẹêềếểễệìíỉĩịòóỏõọôồốổỗộơờớởỡợùúủũụưừứửữựỳýỷỹỵđ")


def has_viet_letter(word):
    return any(c in VIET_LETTERS for c in word)
