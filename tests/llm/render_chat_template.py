"""Renders chat templates with Jinja2 set up as chat templates are rendered for
these models (trim_blocks, lstrip_blocks, loop controls, raise_exception, a
tojson that keeps non-ASCII text and key order), as the reference the C++
renderer is compared with.

Reads a JSON list of {"template": str, "variables": {...}} from the file named
by the first argument; prints a JSON list of {"text": str} or {"error": str}.
"""
import json
import sys

from jinja2.ext import loopcontrols
from jinja2.sandbox import ImmutableSandboxedEnvironment


class TemplateRaised(Exception):
    pass


def raise_exception(message):
    raise TemplateRaised(message)


def tojson(value, ensure_ascii=False, indent=None, separators=None, sort_keys=False):
    return json.dumps(value, ensure_ascii=ensure_ascii, indent=indent, separators=separators, sort_keys=sort_keys)


def main():
    environment = ImmutableSandboxedEnvironment(trim_blocks=True, lstrip_blocks=True, extensions=[loopcontrols])
    environment.filters["tojson"] = tojson
    environment.globals["raise_exception"] = raise_exception
    with open(sys.argv[1], encoding="utf-8") as file:
        cases = json.load(file)
    results = []
    for case in cases:
        try:
            text = environment.from_string(case["template"]).render(**case["variables"])
            results.append({"text": text})
        except Exception as error:  # every failure is a result to compare
            results.append({"error": f"{type(error).__name__}: {error}"})
    json.dump(results, sys.stdout)


main()
