"""An independent byte-level BPE encoder for a tokenizer.json (training side).

The known-answer model is trained on token ids from this encoder, while the
product encodes with its own C++ tokenizer; a difference between the two shows
up as a wrong answer in the tests.
"""
import json
import unicodedata

import regex


def _byte_alphabet():
    printable = list(range(ord("!"), ord("~") + 1)) + list(range(ord("¡"), ord("¬") + 1)) + list(range(ord("®"), ord("ÿ") + 1))
    codes = printable[:]
    extra = 0
    for b in range(256):
        if b not in printable:
            printable.append(b)
            codes.append(256 + extra)
            extra += 1
    return {b: chr(c) for b, c in zip(printable, codes)}


class BpeTokenizer:
    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            description = json.load(f)
        model = description["model"]
        if model["type"] != "BPE":
            raise ValueError(f"unsupported tokenizer model {model['type']}")
        self.vocab = model["vocab"]
        merges = [tuple(m.split(" ", 1)) if isinstance(m, str) else tuple(m) for m in model["merges"]]
        self.ranks = {pair: rank for rank, pair in enumerate(merges)}
        split = next(p for p in description["pre_tokenizer"]["pretokenizers"] if p["type"] == "Split")
        self.pattern = regex.compile(split["pattern"]["Regex"])
        self.added = {t["content"]: t["id"] for t in description["added_tokens"]}
        self.added_pattern = regex.compile("|".join(regex.escape(t) for t in sorted(self.added, key=len, reverse=True)))
        self.byte_map = _byte_alphabet()
        self.id_to_token = {i: t for t, i in self.vocab.items()}
        self.id_to_token.update({i: t for t, i in self.added.items()})
        self.unicode_to_byte = {c: b for b, c in self.byte_map.items()}
        self.cache = {}

    def _bpe(self, word):
        if word in self.cache:
            return self.cache[word]
        parts = list(word)
        while len(parts) > 1:
            best = min(range(len(parts) - 1), key=lambda i: self.ranks.get((parts[i], parts[i + 1]), float("inf")))
            if (parts[best], parts[best + 1]) not in self.ranks:
                break
            parts[best:best + 2] = [parts[best] + parts[best + 1]]
        ids = [self.vocab[p] for p in parts]
        self.cache[word] = ids
        return ids

    def _encode_plain(self, text):
        ids = []
        for piece in self.pattern.findall(unicodedata.normalize("NFC", text)):
            mapped = "".join(self.byte_map[b] for b in piece.encode("utf-8"))
            ids.extend(self._bpe(mapped))
        return ids

    def encode(self, text):
        ids, start = [], 0
        for match in self.added_pattern.finditer(text):
            ids.extend(self._encode_plain(text[start:match.start()]))
            ids.append(self.added[match.group()])
            start = match.end()
        ids.extend(self._encode_plain(text[start:]))
        return ids

    def decode(self, ids):
        out = bytearray()
        for i in ids:
            token = self.id_to_token[i]
            if token in self.added:
                out.extend(token.encode("utf-8"))
            else:
                out.extend(self.unicode_to_byte[c] for c in token)
        return out.decode("utf-8", errors="replace")
