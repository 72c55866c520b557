#pragma once

class CommandLine;

// logits --model DIR --tokens IDS [--threads N] [--kernel NAME]: prints the
// logits after the last of IDS (every vocabulary entry) as a JSON array.
int logitsCommand(const CommandLine &arguments);
// generate --model DIR --system S --user U --max-tokens N [--json] [--threads N]
// [--kernel NAME]: prints the generated text as it comes; with --json one
// object with the text, the prompt and generated ids and the completion record.
int generateCommand(const CommandLine &arguments);
