"""MLX affine quantization: w = scale * q + bias per group of `group_size`
weights along a row, scale and bias stored in bfloat16."""
import numpy as np
import torch


def bf16_round(x):
    return x.to(torch.bfloat16).to(torch.float32)


def affine_parameters(w, bits, group_size):
    """Scales and biases (bf16-rounded, as float32) for a 2-D weight."""
    groups = w.reshape(w.shape[0], -1, group_size)
    low = groups.amin(dim=-1)
    high = groups.amax(dim=-1)
    levels = (1 << bits) - 1
    scale = bf16_round((high - low) / levels)
    bias = bf16_round(low)
    return scale, bias


def quantize_codes(w, scale, bias, bits, group_size):
    groups = w.reshape(w.shape[0], -1, group_size)
    safe = torch.where(scale == 0, torch.ones_like(scale), scale)
    codes = torch.round((groups - bias[..., None]) / safe[..., None])
    codes = torch.where(scale[..., None] == 0, torch.zeros_like(codes), codes)
    return codes.clamp(0, (1 << bits) - 1).reshape(w.shape)


def dequantize(codes, scale, bias, group_size):
    groups = codes.reshape(codes.shape[0], -1, group_size)
    return (groups * scale[..., None] + bias[..., None]).reshape(codes.shape)


class FakeQuantize(torch.autograd.Function):
    """Quantize in the forward pass; pass gradients straight through."""

    @staticmethod
    def forward(ctx, w, bits, group_size):
        with torch.no_grad():
            scale, bias = affine_parameters(w, bits, group_size)
            return dequantize(quantize_codes(w, scale, bias, bits, group_size), scale, bias, group_size)

    @staticmethod
    def backward(ctx, grad):
        return grad, None, None


def fake_quantize(w, bits, group_size):
    return FakeQuantize.apply(w, bits, group_size)


def pack(codes, bits):
    """uint32 words; element j of a row sits in bits [bits*(j % per_word), ...)
    of word j // per_word, lowest bits first."""
    per_word = 32 // bits
    c = codes.to(torch.int64).numpy().astype(np.uint64)
    rows, cols = c.shape
    c = c.reshape(rows, cols // per_word, per_word)
    words = np.zeros((rows, cols // per_word), dtype=np.uint64)
    for i in range(per_word):
        words |= c[:, :, i] << np.uint64(bits * i)
    return words.astype(np.uint32)
