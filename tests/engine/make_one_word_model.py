#!/usr/bin/python3
"""Writes a tiny Qwen3 model directory in MLX's 4-bit format, with the real
Qwen3 tokenizer, that answers every chat with one word and then ends.

All layer weights are zero, so the model reduces to a bigram table: the logits
of a position depend only on its own token. Every token's embedding points
along one direction c, except the answer token's, which points along d; the
output row of the answer token is c and the output row of <|im_end|> is d.
So whatever the prompt, the model says the answer word, then <|im_end|>.

usage: make_one_word_model.py OUT TOKENIZER_FOLDER [--word Hello]"""
import argparse
import json
import os
import shutil

import numpy as np

parser = argparse.ArgumentParser()
parser.add_argument("out")
parser.add_argument("tokenizer_folder", help="holds tokenizer.json and tokenizer_config.json")
parser.add_argument("--word", default="Hello")
args = parser.parse_args()

HIDDEN, GROUP, BITS = 64, 64, 4
HEADS, KV_HEADS, HEAD_DIM, INTERMEDIATE = 2, 1, 32, 64
END_OF_TURN, END_OF_TEXT = 151645, 151643
VOCAB = 151936

with open(os.path.join(args.tokenizer_folder, "tokenizer.json"), encoding="utf-8") as f:
    answer = json.load(f)["model"]["vocab"][args.word]

rng = np.random.default_rng(7)
c = np.where(np.arange(HIDDEN) < HIDDEN // 2, 1.0, -1.0)
d = np.where(np.arange(HIDDEN) % 2 == 0, 1.0, -1.0)


def noisy(direction, rows):
    return direction[None, :] + rng.uniform(-0.3, 0.3, size=(rows, HIDDEN))


def quantize(rows):
    """MLX affine quantization: per group w = scale * q + bias, q in 0..15,
    packed lowest bits first into uint32 words; scales and biases in bf16."""
    count, cols = rows.shape
    groups = rows.reshape(count, cols // GROUP, GROUP)
    low, high = groups.min(-1), groups.max(-1)
    scale = bf16_round((high - low) / (2**BITS - 1))
    bias = bf16_round(low)
    safe = np.where(scale > 0, scale, 1.0)
    q = np.clip(np.rint((groups - bias[..., None]) / safe[..., None]), 0, 2**BITS - 1).astype(np.uint64)
    per_word = 32 // BITS
    shifts = (np.arange(per_word, dtype=np.uint64) * BITS)[None, None, :]
    words = (q.reshape(count, cols // per_word, per_word) << shifts).sum(-1).astype(np.uint32)
    return {"weight": ("U32", words), "scales": ("BF16", bf16_bits(scale)), "biases": ("BF16", bf16_bits(bias))}


def bf16_bits(values):
    bits = np.asarray(values, np.float32).view(np.uint32).astype(np.uint64)
    return ((bits + 0x7FFF + ((bits >> 16) & 1)) >> 16).astype(np.uint16)


def bf16_round(values):
    return (bf16_bits(values).astype(np.uint32) << 16).view(np.float32).astype(np.float64)


tensors = {}


def add_linear(name, rows):
    for part, value in quantize(rows).items():
        tensors[f"{name}.{part}"] = value


embedding = noisy(c, VOCAB)
embedding[answer] = noisy(d, 1)[0]
add_linear("model.embed_tokens", embedding)
output = rng.uniform(-0.3, 0.3, size=(VOCAB, HIDDEN))
output[answer], output[END_OF_TURN] = c, d
add_linear("lm_head", output)

ones = lambda size: ("BF16", bf16_bits(np.ones(size)))
layer = "model.layers.0."
for name, rows, cols in [("self_attn.q_proj", HEADS * HEAD_DIM, HIDDEN), ("self_attn.k_proj", KV_HEADS * HEAD_DIM, HIDDEN),
                         ("self_attn.v_proj", KV_HEADS * HEAD_DIM, HIDDEN), ("self_attn.o_proj", HIDDEN, HEADS * HEAD_DIM),
                         ("mlp.gate_proj", INTERMEDIATE, HIDDEN), ("mlp.up_proj", INTERMEDIATE, HIDDEN),
                         ("mlp.down_proj", HIDDEN, INTERMEDIATE)]:
    add_linear(layer + name, np.zeros((rows, cols)))
for name, size in [("input_layernorm", HIDDEN), ("post_attention_layernorm", HIDDEN),
                   ("self_attn.q_norm", HEAD_DIM), ("self_attn.k_norm", HEAD_DIM)]:
    tensors[f"{layer}{name}.weight"] = ones(size)
tensors["model.norm.weight"] = ones(HIDDEN)

os.makedirs(args.out, exist_ok=True)
header, blobs, offset = {"__metadata__": {"format": "mlx"}}, [], 0
for name in sorted(tensors):
    dtype, array = tensors[name]
    data = np.ascontiguousarray(array).astype(array.dtype.newbyteorder("<")).tobytes()
    header[name] = {"dtype": dtype, "shape": list(array.shape), "data_offsets": [offset, offset + len(data)]}
    blobs.append(data)
    offset += len(data)
text = json.dumps(header).encode()
text += b" " * (-len(text) % 8)
with open(os.path.join(args.out, "model.safetensors"), "wb") as f:
    f.write(len(text).to_bytes(8, "little"))
    f.write(text)
    for blob in blobs:
        f.write(blob)

config = {
    "model_type": "qwen3", "hidden_size": HIDDEN, "intermediate_size": INTERMEDIATE, "num_hidden_layers": 1,
    "num_attention_heads": HEADS, "num_key_value_heads": KV_HEADS, "head_dim": HEAD_DIM, "rms_norm_eps": 1e-6,
    "rope_theta": 1000000.0, "vocab_size": VOCAB, "tie_word_embeddings": False, "max_position_embeddings": 4096,
    "quantization": {"group_size": GROUP, "bits": BITS}, "eos_token_id": END_OF_TURN,
}
with open(os.path.join(args.out, "config.json"), "w") as f:
    json.dump(config, f, indent=2)
with open(os.path.join(args.out, "generation_config.json"), "w") as f:
    json.dump({"eos_token_id": [END_OF_TURN, END_OF_TEXT]}, f)
for name in ("tokenizer.json", "tokenizer_config.json"):
    shutil.copyfile(os.path.join(args.tokenizer_folder, name), os.path.join(args.out, name))
