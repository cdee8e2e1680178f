#!/usr/bin/env python3
"""The functions of the WebAssembly build that can be on the stack at a page's turn.

    scripts/asyncify_callers.py MODULE.wat [IMPORT]

MODULE.wat is the text of a module linked with --profiling-funcs (wasm-dis mazewalk.wasm),
IMPORT the import that unwinds (AwaitPageTurn). Prints, one a line, every function that
calls it, directly, through an invoke_ wrapper with a constant table index, or through
such a caller, for cmake/web.cmake's ASYNCIFY_ONLY list; then, on standard error, the
callers that also call through a pointer (call_indirect, or an invoke_ whose index is
computed), whose targets this cannot know.
"""
import re
import sys


def unescape(name):
    return re.sub(r'\\([0-9a-f]{2})', lambda m: chr(int(m.group(1), 16)), name)


def call_graph(lines):
    callees = {}
    through_pointer = set()
    table = []
    current = None
    invoke_pending = False
    for line in lines:
        head = re.match(r'^ \(func \$(\S+)', line)
        if head:
            current = head.group(1)
            callees[current] = set()
            invoke_pending = False
            continue
        if line.startswith(' (elem'):
            # (elem (i32.const 1) $f $g ...): table index 1 onwards.
            table = [t.rstrip(')').lstrip('$') for t in line[line.index(')') + 1:].split()]
            continue
        if current is None:
            continue
        if invoke_pending:
            invoke_pending = False
            index = re.search(r'\(i32\.const (\d+)\)', line)
            if index and 1 <= int(index.group(1)) <= len(table):
                callees[current].add(table[int(index.group(1)) - 1])
            else:
                through_pointer.add(current)
            continue
        call = re.search(r'\(call \$(\S+)', line)
        if call:
            callee = call.group(1).rstrip(')')
            if callee.startswith('invoke_'):
                invoke_pending = True
            else:
                callees[current].add(callee)
        elif 'call_indirect' in line:
            through_pointer.add(current)
    return callees, through_pointer


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    target = sys.argv[2] if len(sys.argv) == 3 else 'AwaitPageTurn'
    with open(sys.argv[1], encoding='utf-8') as module:
        callees, through_pointer = call_graph(module.read().split('\n'))
    callers = {}
    for function, called in callees.items():
        for callee in called:
            callers.setdefault(callee, set()).add(function)
    found = set()
    todo = [target]
    while todo:
        for caller in callers.get(todo.pop(), ()):
            if caller not in found and not caller.startswith('asyncify'):
                found.add(caller)
                todo.append(caller)
    for function in sorted(unescape(f) for f in found):
        print(function)
    for function in sorted(unescape(f) for f in found & through_pointer):
        print('also through a pointer:', function, file=sys.stderr)


if __name__ == '__main__':
    main()
