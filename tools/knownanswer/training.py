"""Trains the known-answer model until greedy decoding of the quantized
weights reproduces every answer, with a safety margin on every choice."""
import math
import time

import torch

from .qwen3 import KnownAnswerModel

END_OF_TURN = 151645


class Example:
    def __init__(self, prompt_ids, answer_ids):
        self.tokens = prompt_ids + answer_ids + [END_OF_TURN]
        # Position i predicts token i + 1; only the answer and the end of turn are learned.
        self.first_target = len(prompt_ids) - 1


def _batches(examples, local, batch_size):
    order = sorted(range(len(examples)), key=lambda i: len(examples[i].tokens))
    batches = []
    for start in range(0, len(order), batch_size):
        chosen = [examples[i] for i in order[start:start + batch_size]]
        length = max(len(e.tokens) for e in chosen)
        tokens = torch.zeros(len(chosen), length, dtype=torch.long)
        rows, cols, targets = [], [], []
        for row, e in enumerate(chosen):
            tokens[row, :len(e.tokens)] = torch.tensor([local[t] for t in e.tokens])
            for position in range(e.first_target, len(e.tokens) - 1):
                rows.append(row)
                cols.append(position)
                targets.append(local[e.tokens[position + 1]])
        batches.append((tokens, torch.tensor(rows), torch.tensor(cols), torch.tensor(targets)))
    return batches


def _evaluate(model, batches):
    with torch.no_grad():
        worst = math.inf
        wrong = 0
        for tokens, rows, cols, targets in batches:
            states = model.hidden_states(tokens)[rows, cols]
            margins = model.margins(states, targets)
            worst = min(worst, margins.min().item())
            wrong += int((margins <= 0).sum())
        return worst, wrong


def train(config, examples, seed, log, float_steps=1500, max_quantized_steps=3000, batch_size=8,
          required_margin=2.0):
    used = sorted({t for e in examples for t in e.tokens})
    local = {t: i for i, t in enumerate(used)}
    model = KnownAnswerModel(config, used, seed)
    batches = _batches(examples, local, batch_size)
    generator = torch.Generator().manual_seed(seed)
    optimizer = torch.optim.Adam(model.parameters(), lr=3e-3)
    started = time.time()
    step = 0

    def run(steps, lr_start, lr_end):
        nonlocal step
        for i in range(steps):
            for group in optimizer.param_groups:
                group["lr"] = lr_end + (lr_start - lr_end) * 0.5 * (1 + math.cos(math.pi * i / steps))
            tokens, rows, cols, targets = batches[int(torch.randint(len(batches), (1,), generator=generator))]
            states = model.hidden_states(tokens)[rows, cols]
            loss = model.loss(states, targets)
            optimizer.zero_grad()
            loss.backward()
            optimizer.step()
            step += 1
            if step % 100 == 0:
                log(f"step {step} loss {loss.item():.4f} ({time.time() - started:.0f} s)")

    run(float_steps, 3e-3, 3e-4)
    model.quantized = True
    for round_number in range(max_quantized_steps // 250):
        run(250, 1e-3, 1e-4)
        worst, wrong = _evaluate(model, batches)
        log(f"quantized round {round_number}: {wrong} wrong choices, smallest margin {worst:.3f}")
        if wrong == 0 and worst >= required_margin:
            return model, worst
    raise RuntimeError(f"training did not converge: {wrong} wrong choices, smallest margin {worst:.3f}")
