"""A small Qwen3 decoder in PyTorch, for training the known-answer model.

Only the rows of the tied embedding that belong to tokens of the training data
are parameters; every other row is exactly zero, so it quantizes to zero and
its logit is 0. The loss accounts for those rows in closed form.
"""
import math

import torch
import torch.nn.functional as F

from .quantization import bf16_round, fake_quantize


class Config:
    def __init__(self, hidden=128, layers=3, heads=4, kv_heads=2, head_dim=64, intermediate=384,
                 vocab=151936, rope_theta=1000000.0, rms_eps=1e-6, bits=4, group_size=64):
        self.hidden, self.layers, self.heads, self.kv_heads = hidden, layers, heads, kv_heads
        self.head_dim, self.intermediate, self.vocab = head_dim, intermediate, vocab
        self.rope_theta, self.rms_eps, self.bits, self.group_size = rope_theta, rms_eps, bits, group_size

    def to_json(self, max_positions):
        return {
            "architectures": ["Qwen3ForCausalLM"],
            "model_type": "qwen3",
            "hidden_size": self.hidden,
            "intermediate_size": self.intermediate,
            "num_hidden_layers": self.layers,
            "num_attention_heads": self.heads,
            "num_key_value_heads": self.kv_heads,
            "head_dim": self.head_dim,
            "rms_norm_eps": self.rms_eps,
            "rope_theta": self.rope_theta,
            "vocab_size": self.vocab,
            "tie_word_embeddings": True,
            "max_position_embeddings": max_positions,
            "hidden_act": "silu",
            "attention_bias": False,
            "torch_dtype": "bfloat16",
            "bos_token_id": 151643,
            "eos_token_id": 151645,
            "quantization": {"group_size": self.group_size, "bits": self.bits, "mode": "affine"},
        }


LINEARS = ("q_proj", "k_proj", "v_proj", "o_proj", "gate_proj", "up_proj", "down_proj")
NORMS = ("input_layernorm", "post_attention_layernorm", "q_norm", "k_norm")


class KnownAnswerModel(torch.nn.Module):
    def __init__(self, config, used_tokens, seed):
        super().__init__()
        torch.manual_seed(seed)
        c = config
        self.config = c
        self.register_buffer("used_tokens", torch.tensor(used_tokens, dtype=torch.long))
        self.embedding = torch.nn.Parameter(torch.randn(len(used_tokens), c.hidden) * 0.5)
        shapes = {
            "q_proj": (c.heads * c.head_dim, c.hidden), "k_proj": (c.kv_heads * c.head_dim, c.hidden),
            "v_proj": (c.kv_heads * c.head_dim, c.hidden), "o_proj": (c.hidden, c.heads * c.head_dim),
            "gate_proj": (c.intermediate, c.hidden), "up_proj": (c.intermediate, c.hidden),
            "down_proj": (c.hidden, c.intermediate),
        }
        self.linears = torch.nn.ParameterDict()
        self.norms = torch.nn.ParameterDict()
        for layer in range(c.layers):
            for name, shape in shapes.items():
                self.linears[f"{layer}_{name}"] = torch.nn.Parameter(torch.randn(shape) / math.sqrt(shape[1]))
            for name in NORMS:
                size = c.head_dim if name in ("q_norm", "k_norm") else c.hidden
                self.norms[f"{layer}_{name}"] = torch.nn.Parameter(torch.ones(size))
        self.final_norm = torch.nn.Parameter(torch.ones(c.hidden))
        self.quantized = False

    # Weights as the runtime will see them once the quantized training phase starts.
    def _w(self, w):
        return fake_quantize(w, self.config.bits, self.config.group_size) if self.quantized else w

    def _n(self, w):
        return w + (bf16_round(w) - w).detach() if self.quantized else w

    def _rms(self, x, w):
        x = x * torch.rsqrt(x.pow(2).mean(-1, keepdim=True) + self.config.rms_eps)
        return x * self._n(w)

    def _rope(self, x, positions):
        d = self.config.head_dim
        inv = 1.0 / (self.config.rope_theta ** (torch.arange(0, d, 2, dtype=torch.float64) / d))
        angles = positions[:, None].to(torch.float64) * inv[None, :]
        # (length, 1, head_dim): broadcast over the heads of (batch, length, heads, head_dim).
        cos = torch.cat([angles.cos(), angles.cos()], -1).to(x.dtype)[:, None, :]
        sin = torch.cat([angles.sin(), angles.sin()], -1).to(x.dtype)[:, None, :]
        half = d // 2
        rotated = torch.cat([-x[..., half:], x[..., :half]], -1)
        return x * cos + rotated * sin

    def hidden_states(self, tokens):
        """tokens: (batch, length) indices into used_tokens; padding is fine
        at the end because attention is causal."""
        c = self.config
        embedding = self._w(self.embedding)
        x = embedding[tokens]
        batch, length, _ = x.shape
        positions = torch.arange(length)
        mask = torch.full((length, length), float("-inf")).triu(1)
        for layer in range(c.layers):
            p = lambda name: self.linears[f"{layer}_{name}"]
            n = lambda name: self.norms[f"{layer}_{name}"]
            h = self._rms(x, n("input_layernorm"))
            q = (h @ self._w(p("q_proj")).T).view(batch, length, c.heads, c.head_dim)
            k = (h @ self._w(p("k_proj")).T).view(batch, length, c.kv_heads, c.head_dim)
            v = (h @ self._w(p("v_proj")).T).view(batch, length, c.kv_heads, c.head_dim)
            q = self._rope(self._rms(q, n("q_norm")), positions).transpose(1, 2)
            k = self._rope(self._rms(k, n("k_norm")), positions).transpose(1, 2)
            v = v.transpose(1, 2)
            repeat = c.heads // c.kv_heads
            k = k.repeat_interleave(repeat, dim=1)
            v = v.repeat_interleave(repeat, dim=1)
            scores = q @ k.transpose(-1, -2) / math.sqrt(c.head_dim) + mask
            attention = (scores.softmax(-1) @ v).transpose(1, 2).reshape(batch, length, -1)
            x = x + attention @ self._w(p("o_proj")).T
            h = self._rms(x, n("post_attention_layernorm"))
            gate = h @ self._w(p("gate_proj")).T
            up = h @ self._w(p("up_proj")).T
            x = x + (F.silu(gate) * up) @ self._w(p("down_proj")).T
        return self._rms(x, self.final_norm)

    def used_logits(self, states):
        """Logits of the used tokens; every other vocabulary entry has logit 0."""
        return states @ self._w(self.embedding).T

    def loss(self, states, targets):
        """Cross-entropy over the full vocabulary: the unused rows contribute
        (vocab - used) terms of exp(0)."""
        logits = self.used_logits(states)
        unused = self.config.vocab - logits.shape[-1]
        zero_block = torch.full((*logits.shape[:-1], 1), math.log(unused))
        log_norm = torch.logsumexp(torch.cat([logits, zero_block], -1), -1)
        return (log_norm - logits.gather(-1, targets[..., None])[..., 0]).mean()

    def margins(self, states, targets):
        """Target logit minus the best other logit (unused rows count as 0)."""
        logits = self.used_logits(states)
        target = logits.gather(-1, targets[..., None])[..., 0]
        others = logits.scatter(-1, targets[..., None], float("-inf")).amax(-1).clamp(min=0.0)
        return target - others
