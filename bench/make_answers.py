#!/usr/bin/env python3
"""Writes the canned answers of the benchmark into a folder: make_answers.py DIR."""
import random
import sys

out = sys.argv[1]
rnd = random.Random(7)


def write(name, parts):
    with open(f"{out}/{name}", "w") as f:
        for p in parts:
            f.write(p)


def search(hits, text="passage number {i} of the corpus"):
    yield '{"jsonrpc":"2.0","id":1,"result":{"namespace":"docs","hits":['
    chunk = []
    for i in range(hits):
        sep = "," if i else ""
        chunk.append(f'{sep}{{"id":"doc-{i}","score":{rnd.random():.6f},'
                     f'"text":"{text.format(i=i)}"}}')
        if len(chunk) == 10000:
            yield "".join(chunk)
            chunk = []
    yield "".join(chunk)
    yield "]}}"


def embed(values):
    yield '{"jsonrpc":"2.0","id":1,"result":{"dimensions":%d,"precision":"f32","embeddings":[{"values":[' % values
    chunk = []
    for i in range(values):
        sep = "," if i else ""
        chunk.append(f"{sep}{rnd.uniform(-1, 1):.15g}")
        if len(chunk) == 10000:
            yield "".join(chunk)
            chunk = []
    yield "".join(chunk)
    yield "]}]}}"


write("health.json", ['{"jsonrpc":"2.0","id":1,"result":{"status":"ok","models_loaded":true,'
                      '"reranker_available":false,"doc_count":42}}'])
write("search_200k.json", search(200_000))
write("embed_1m.json", embed(1_000_000))
write("search_2m.json", search(2_000_000))
# Texts as an encoder that escapes all non-ASCII writes them: a character beyond the BMP as an
# escaped surrogate pair.
write("search_200k_pairs.json", search(200_000, r"passage \ud83d\ude00 number {i} \ud83d\udcda"))
if len(sys.argv) < 3 or sys.argv[2] != "--no-huge":
    write("search_500mb.json", search(6_300_000))
