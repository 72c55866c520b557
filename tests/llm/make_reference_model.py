#!/usr/bin/python3
"""Writes a small random Qwen3 model in MLX's quantized safetensors format and
the logits an independent NumPy implementation computes for it.

reference.json holds a random prompt, the greedy continuation, the logits
before each continuation token ("logits", with activations quantized to int8
per group as the runtime does) and the same logits with float activations
("float_logits")."""
import argparse
import json
import os

import numpy as np

parser = argparse.ArgumentParser()
parser.add_argument("out")
parser.add_argument("--bits", type=int, default=4)
parser.add_argument("--group", type=int, default=64)
parser.add_argument("--hidden", type=int, default=128)
parser.add_argument("--intermediate", type=int, default=320)
parser.add_argument("--layers", type=int, default=2)
parser.add_argument("--heads", type=int, default=4)
parser.add_argument("--kv-heads", type=int, default=2)
parser.add_argument("--head-dim", type=int, default=48)
parser.add_argument("--vocab", type=int, default=300)
parser.add_argument("--scale-dtype", choices=["bf16", "f16"], default="bf16")
parser.add_argument("--norm-dtype", choices=["bf16", "f16", "f32"], default="bf16")
parser.add_argument("--untied", action="store_true")
parser.add_argument("--split", action="store_true", help="two weight files and an index")
parser.add_argument("--seed", type=int, default=1)
parser.add_argument("--prompt-tokens", type=int, default=11)
parser.add_argument("--decode-tokens", type=int, default=6)
args = parser.parse_args()

rng = np.random.default_rng(args.seed)
EPS = 1e-6
THETA = 1000000.0
f32, f64 = np.float32, np.float64


def bf16_bits(values):
    bits = np.asarray(values, f32).view(np.uint32).astype(np.uint64)
    return ((bits + 0x7FFF + ((bits >> 16) & 1)) >> 16).astype(np.uint16)


def half_bits(values, dtype):
    if dtype == "bf16":
        bits = bf16_bits(values)
        return bits, (bits.astype(np.uint32) << 16).view(f32)
    bits = np.asarray(values, np.float16).view(np.uint16)
    return bits, bits.view(np.float16).astype(f32)


SAFETENSORS_DTYPE = {"bf16": "BF16", "f16": "F16", "f32": "F32"}
tensors = {}  # name -> (dtype name, array)


def quantized(name, rows, cols, spread=1.0):
    levels = 2**args.bits - 1
    groups = cols // args.group
    q = rng.integers(0, levels + 1, size=(rows, cols), dtype=np.uint64)
    width = spread * np.sqrt(12.0 / cols)
    scale = rng.uniform(0.5, 1.5, size=(rows, groups)) * width / levels
    bias = -scale * levels / 2 + rng.normal(0, 0.2 / np.sqrt(cols), size=(rows, groups))
    scale_bits, scale = half_bits(scale, args.scale_dtype)
    bias_bits, bias = half_bits(bias, args.scale_dtype)
    per_word = 32 // args.bits
    shifts = (np.arange(per_word, dtype=np.uint64) * args.bits)[None, None, :]
    words = (q.reshape(rows, cols // per_word, per_word) << shifts).sum(-1).astype(np.uint32)
    tensors[name + ".weight"] = ("U32", words)
    tensors[name + ".scales"] = (SAFETENSORS_DTYPE[args.scale_dtype], scale_bits)
    tensors[name + ".biases"] = (SAFETENSORS_DTYPE[args.scale_dtype], bias_bits)
    return {"q": q.astype(f64), "scale": scale.astype(f64), "bias": bias.astype(f64)}


def norm(name, size):
    values = (1.0 + 0.2 * rng.standard_normal(size)).astype(f32)
    if args.norm_dtype == "f32":
        tensors[name] = ("F32", values)
        return values.astype(f64)
    bits, values = half_bits(values, args.norm_dtype)
    tensors[name] = (SAFETENSORS_DTYPE[args.norm_dtype], bits)
    return values.astype(f64)


def dequantize(w):
    g = args.group
    scale = np.repeat(w["scale"], g, axis=1).astype(f32)
    bias = np.repeat(w["bias"], g, axis=1).astype(f32)
    return scale * w["q"].astype(f32) + bias


def linear(x, w, quantize_activations):
    """x (tokens, cols) times the weight's transpose."""
    if not quantize_activations:
        return x.astype(f64) @ dequantize(w).astype(f64).T
    g = args.group
    tokens, cols = x.shape
    groups = x.astype(f32).reshape(tokens, cols // g, g)
    largest = np.abs(groups).max(-1)
    inverse = np.where(largest > 0, f32(127) / np.where(largest > 0, largest, f32(1)), f32(0)).astype(f32)
    xq = np.clip(np.rint(groups * inverse[..., None]), -127, 127).astype(f64)
    xscale = (largest / f32(127)).astype(f64)
    xsum = (xq.sum(-1) * xscale).astype(f32).astype(f64)
    rows = w["q"].shape[0]
    dots = np.einsum("tgk,rgk->trg", xq, w["q"].reshape(rows, cols // g, g))
    return np.einsum("trg,rg,tg->tr", dots, w["scale"], xscale) + xsum @ w["bias"].T


def rms_norm(x, weight):
    return x / np.sqrt((x * x).mean(-1, keepdims=True) + EPS) * weight


def rotate(x, positions):
    half = args.head_dim // 2
    inverse = THETA ** (-2.0 * np.arange(half) / args.head_dim)
    angle = positions[:, None] * inverse[None, :]
    cos, sin = np.cos(angle)[:, None, :], np.sin(angle)[:, None, :]
    first, second = x[..., :half], x[..., half:]
    return np.concatenate([first * cos - second * sin, second * cos + first * sin], axis=-1)


H, KV, D = args.heads, args.kv_heads, args.head_dim
embedding = quantized("model.embed_tokens", args.vocab, args.hidden)
# The residual branches (o_proj, down_proj) get a wider spread so the context,
# not the current token alone, picks the next token: continuations vary.
layers = []
for i in range(args.layers):
    p = f"model.layers.{i}."
    layers.append({
        "input_norm": norm(p + "input_layernorm.weight", args.hidden),
        "post_norm": norm(p + "post_attention_layernorm.weight", args.hidden),
        "q_norm": norm(p + "self_attn.q_norm.weight", D),
        "k_norm": norm(p + "self_attn.k_norm.weight", D),
        "q": quantized(p + "self_attn.q_proj", H * D, args.hidden),
        "k": quantized(p + "self_attn.k_proj", KV * D, args.hidden),
        "v": quantized(p + "self_attn.v_proj", KV * D, args.hidden),
        "o": quantized(p + "self_attn.o_proj", args.hidden, H * D, 3.0),
        "gate": quantized(p + "mlp.gate_proj", args.intermediate, args.hidden),
        "up": quantized(p + "mlp.up_proj", args.intermediate, args.hidden),
        "down": quantized(p + "mlp.down_proj", args.hidden, args.intermediate, 3.0),
    })
final_norm = norm("model.norm.weight", args.hidden)
output = quantized("lm_head", args.vocab, args.hidden) if args.untied else embedding


def forward(tokens, quantize_activations):
    """Logits of the last position of `tokens`, from scratch."""
    count = len(tokens)
    positions = np.arange(count, dtype=f64)
    x = dequantize(embedding)[tokens].astype(f64)
    mask = np.triu(np.full((count, count), -np.inf), 1)
    for layer in layers:
        h = rms_norm(x, layer["input_norm"])
        q = linear(h, layer["q"], quantize_activations).reshape(count, H, D)
        k = linear(h, layer["k"], quantize_activations).reshape(count, KV, D)
        v = linear(h, layer["v"], quantize_activations).reshape(count, KV, D)
        q = rotate(rms_norm(q, layer["q_norm"]), positions)
        k = rotate(rms_norm(k, layer["k_norm"]), positions)
        k, v = np.repeat(k, H // KV, axis=1), np.repeat(v, H // KV, axis=1)
        scores = np.einsum("qhd,khd->hqk", q, k) / np.sqrt(D) + mask
        weights = np.exp(scores - scores.max(-1, keepdims=True))
        weights /= weights.sum(-1, keepdims=True)
        attended = np.einsum("hqk,khd->qhd", weights, v).reshape(count, H * D)
        x = x + linear(attended, layer["o"], quantize_activations)
        h = rms_norm(x, layer["post_norm"])
        gate = linear(h, layer["gate"], quantize_activations)
        up = linear(h, layer["up"], quantize_activations)
        x = x + linear(gate / (1 + np.exp(-gate)) * up, layer["down"], quantize_activations)
    return linear(rms_norm(x[-1:], final_norm), output, quantize_activations)[0]


prompt = [int(t) for t in rng.integers(0, args.vocab, size=args.prompt_tokens)]
sequence, continuation, logits, float_logits = list(prompt), [], [], []
for _ in range(args.decode_tokens):
    values = forward(sequence, True)
    logits.append([float(v) for v in values])
    float_logits.append([float(v) for v in forward(sequence, False)])
    continuation.append(int(np.argmax(values)))
    sequence.append(continuation[-1])


def write_safetensors(path, names):
    header, offset, blobs = {"__metadata__": {"format": "mlx"}}, 0, []
    for name in names:
        dtype, array = tensors[name]
        data = np.ascontiguousarray(array).astype(array.dtype.newbyteorder("<")).tobytes()
        header[name] = {"dtype": dtype, "shape": list(array.shape), "data_offsets": [offset, offset + len(data)]}
        offset += len(data)
        blobs.append(data)
    text = json.dumps(header).encode()
    text += b" " * (-len(text) % 8)
    with open(path, "wb") as f:
        f.write(len(text).to_bytes(8, "little"))
        f.write(text)
        for blob in blobs:
            f.write(blob)


os.makedirs(args.out, exist_ok=True)
names = sorted(tensors)
if args.split:
    halves = [names[: len(names) // 2], names[len(names) // 2:]]
    weight_map = {}
    for i, part in enumerate(halves):
        file = f"model-{i + 1:05d}-of-00002.safetensors"
        write_safetensors(os.path.join(args.out, file), part)
        weight_map.update({name: file for name in part})
    with open(os.path.join(args.out, "model.safetensors.index.json"), "w") as f:
        json.dump({"metadata": {}, "weight_map": weight_map}, f)
else:
    write_safetensors(os.path.join(args.out, "model.safetensors"), names)

config = {
    "model_type": "qwen3", "hidden_size": args.hidden, "intermediate_size": args.intermediate,
    "num_hidden_layers": args.layers, "num_attention_heads": H, "num_key_value_heads": KV, "head_dim": D,
    "rms_norm_eps": EPS, "rope_theta": THETA, "vocab_size": args.vocab,
    "tie_word_embeddings": not args.untied, "max_position_embeddings": 4096,
    "quantization": {"group_size": args.group, "bits": args.bits, "mode": "affine"},
    "eos_token_id": args.vocab - 1,
}
with open(os.path.join(args.out, "config.json"), "w") as f:
    json.dump(config, f, indent=2)
with open(os.path.join(args.out, "reference.json"), "w") as f:
    json.dump({"prompt": prompt, "continuation": continuation, "logits": logits, "float_logits": float_logits}, f)
