#pragma once

class CommandLine;

// logits --model DIR --tokens IDS [--threads N] [--kernel NAME]: prints the
// logits after the last of IDS (every vocabulary entry) as a JSON array.
int logitsCommand(const CommandLine &arguments);
