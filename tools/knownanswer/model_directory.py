"""Writes a trained known-answer model as an MLX-format model directory and a
manifest for it."""
import hashlib
import json
import os
import shutil
import struct

import numpy as np
import torch

from .quantization import affine_parameters, bf16_round, pack, quantize_codes

COPIED_TOKENIZER_FILES = ("tokenizer.json", "tokenizer_config.json")


def _bf16_bytes(t):
    return bf16_round(t).to(torch.bfloat16).view(torch.int16).numpy().tobytes()


def _quantized(name, w, bits, group_size, tensors):
    scale, bias = affine_parameters(w, bits, group_size)
    codes = quantize_codes(w, scale, bias, bits, group_size)
    tensors[f"{name}.weight"] = ("U32", list(w.shape[:1]) + [w.shape[1] * bits // 32], pack(codes, bits).tobytes())
    tensors[f"{name}.scales"] = ("BF16", list(scale.shape), _bf16_bytes(scale))
    tensors[f"{name}.biases"] = ("BF16", list(bias.shape), _bf16_bytes(bias))


def _write_safetensors(path, tensors):
    header, offset, blobs = {}, 0, []
    for name in sorted(tensors):
        dtype, shape, data = tensors[name]
        header[name] = {"dtype": dtype, "shape": shape, "data_offsets": [offset, offset + len(data)]}
        blobs.append(data)
        offset += len(data)
    header["__metadata__"] = {"format": "mlx"}
    text = json.dumps(header, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 8)
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(text)))
        f.write(text)
        for blob in blobs:
            f.write(blob)


def write(model, directory, tokenizer_dir, chat_template, max_positions, repository, revision):
    c = model.config
    os.makedirs(directory, exist_ok=True)
    tensors = {}
    with torch.no_grad():
        embedding = torch.zeros(c.vocab, c.hidden)
        embedding[model.used_tokens] = model.embedding
        _quantized("model.embed_tokens", embedding, c.bits, c.group_size, tensors)
        for layer in range(c.layers):
            prefix = f"model.layers.{layer}"
            for name in ("q_proj", "k_proj", "v_proj", "o_proj"):
                _quantized(f"{prefix}.self_attn.{name}", model.linears[f"{layer}_{name}"], c.bits, c.group_size, tensors)
            for name in ("gate_proj", "up_proj", "down_proj"):
                _quantized(f"{prefix}.mlp.{name}", model.linears[f"{layer}_{name}"], c.bits, c.group_size, tensors)
            for name in ("input_layernorm", "post_attention_layernorm"):
                w = model.norms[f"{layer}_{name}"]
                tensors[f"{prefix}.{name}.weight"] = ("BF16", [w.shape[0]], _bf16_bytes(w))
            for name in ("q_norm", "k_norm"):
                w = model.norms[f"{layer}_{name}"]
                tensors[f"{prefix}.self_attn.{name}.weight"] = ("BF16", [w.shape[0]], _bf16_bytes(w))
        tensors["model.norm.weight"] = ("BF16", [c.hidden], _bf16_bytes(model.final_norm))
    _write_safetensors(os.path.join(directory, "model.safetensors"), tensors)

    with open(os.path.join(directory, "config.json"), "w") as f:
        json.dump(c.to_json(max_positions), f, indent=2, sort_keys=True)
    with open(os.path.join(directory, "generation_config.json"), "w") as f:
        json.dump({"bos_token_id": 151643, "eos_token_id": [151645, 151643], "do_sample": False}, f, indent=2)
    with open(os.path.join(directory, "chat_template.jinja"), "w", encoding="utf-8") as f:
        f.write(chat_template)
    for name in COPIED_TOKENIZER_FILES:
        shutil.copyfile(os.path.join(tokenizer_dir, name), os.path.join(directory, name))

    files = []
    for name in sorted(n for n in os.listdir(directory) if n != "manifest.json"):
        path = os.path.join(directory, name)
        with open(path, "rb") as f:
            data = f.read()
        files.append({"name": name, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()})
    manifest = {"repository": repository, "revision": revision, "files": files}
    return manifest
