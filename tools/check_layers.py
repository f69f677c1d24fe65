#!/usr/bin/env python3
"""Reports every #include in src/ that reaches a layer above its own file's.

The library is built as one CMake target per layer, each linking only the
layers below it; this check keeps the sources honest about that order, so a
header of the client cannot creep into the simulation through an include
that happens to compile. The layers, lowest first, are in tools/layers.txt.
It also prints how many header/source pairs sit in the largest include cycle.
A window library header (<GL/...>, <GLFW/...>, <FTGL/...>; GLEW is <GL/glew.h>)
belongs to the client and the program: a file of a lower layer that includes
one is reported too, so the server never needs a window library.

    check_layers.py [--src DIR] [--layers FILE]      the check
    check_layers.py --cmake FILE [--src DIR] [--layers FILE]

With --cmake it checks nothing: it writes FILE as CMake code that lists the
layers, lowest first (QUILLMARSH_LAYERS), and the sources of each
(QUILLMARSH_LAYER_SOURCES_<name>), for the build to make one library a layer
from the same map and the same rule as the check.

Exit status: 0 when no include points upward, 1 otherwise (with --cmake: 1
when a source belongs to no layer, which the build could not place).
"""
import argparse
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
WINDOW_INCLUDE = re.compile(r'^\s*#\s*include\s*<((?:GL|GLFW|FTGL)/[^>]+)>')
# The lowest layer that may include a window library header.
WINDOW_LAYER = 'client'


def read_layers(path):
    """Returns [(layer name, [path patterns])] lowest first."""
    layers = []
    for line in open(path):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        name, _, patterns = line.partition(':')
        name = name.strip()
        # A layer may take several lines; its place is that of its first.
        for known, known_patterns in layers:
            if known == name:
                known_patterns.extend(patterns.split())
                break
        else:
            layers.append((name, patterns.split()))
    return layers


def layer_of(rel, layers):
    """The layer of a path under src/: the most specific pattern wins.
    A pattern ending in / names a folder and everything under it; any
    other names one header/source pair (a path without its extension)."""
    pair = os.path.splitext(rel)[0]
    best, best_len = None, -1
    for index, (_, patterns) in enumerate(layers):
        for pattern in patterns:
            if pattern.endswith('/'):
                hit = rel.startswith(pattern)
            else:
                hit = pair == pattern
            if hit and len(pattern) > best_len:
                best, best_len = index, len(pattern)
    return best


def source_files(src):
    """Every header and source under src, as {path relative to src: path}."""
    files = {}
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith(('.h', '.cpp')):
                path = os.path.join(folder, name)
                files[os.path.relpath(path, src)] = path
    return files


def write_cmake(output, files, layers):
    """Writes each layer's .cpp files for CMake; returns the exit status."""
    sources = {name: [] for name, _ in layers}
    homeless = []
    for rel, path in sorted(files.items()):
        if not rel.endswith('.cpp'):
            continue
        own = layer_of(rel, layers)
        if own is None:
            homeless.append(rel)
        else:
            sources[layers[own][0]].append(os.path.abspath(path).replace(os.sep, '/'))
    for rel in homeless:
        print(f'src/{rel}: belongs to no layer in the layers file', file=sys.stderr)
    if homeless:
        return 1
    lines = ['# Written by tools/check_layers.py --cmake from the layers file; do not edit.',
             'set(QUILLMARSH_LAYERS ' + ' '.join(name for name, _ in layers) + ')']
    for name, _ in layers:
        lines.append(f'set(QUILLMARSH_LAYER_SOURCES_{name}')
        lines.extend(f'  "{path}"' for path in sources[name])
        lines.append(')')
    text = '\n'.join(lines) + '\n'
    # An unchanged list keeps its file untouched, so nothing that reads it reruns.
    try:
        with open(output) as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(output, 'w') as f:
        f.write(text)
    return 0


def main():
    parser = argparse.ArgumentParser(description='Reports includes that reach a layer above their own.')
    parser.add_argument('folder', nargs='?', help='the sources, relative to the repository (default src)')
    parser.add_argument('--src', help='the sources folder (default: src/ of this repository)')
    parser.add_argument('--layers', help='the layers file (default: tools/layers.txt of this repository)')
    parser.add_argument('--cmake', metavar='FILE', help='write the sources of each layer for CMake instead')
    args = parser.parse_args()
    src = args.src or os.path.join(ROOT, args.folder or 'src')
    layers = read_layers(args.layers or os.path.join(ROOT, 'tools', 'layers.txt'))
    files = source_files(src)
    if args.cmake:
        return write_cmake(args.cmake, files, layers)
    problems = []
    graph = collections.defaultdict(set)
    names = [name for name, _ in layers]
    window_layer = names.index(WINDOW_LAYER) if WINDOW_LAYER in names else len(names)
    for rel, path in sorted(files.items()):
        own = layer_of(rel, layers)
        if own is None:
            problems.append(f'src/{rel}: belongs to no layer in the layers file')
            continue
        for number, line in enumerate(open(path, errors='replace'), 1):
            window = WINDOW_INCLUDE.match(line)
            if window and own < window_layer:
                problems.append(f'src/{rel}:{number}: includes <{window.group(1)}>, a window library, '
                                f'from layer {layers[own][0]} below the {WINDOW_LAYER}')
            match = INCLUDE.match(line)
            if not match:
                continue
            target = os.path.normpath(os.path.join(os.path.dirname(rel), match.group(1)))
            if target not in files:
                target = match.group(1) if match.group(1) in files else None
            if target is None:
                continue
            graph[os.path.splitext(rel)[0]].add(os.path.splitext(target)[0])
            theirs = layer_of(target, layers)
            if theirs is not None and theirs > own:
                problems.append(f'src/{rel}:{number}: includes "{match.group(1)}" of layer '
                                f'{layers[theirs][0]} from layer {layers[own][0]}')
    pairs = {os.path.splitext(rel)[0] for rel in files}
    largest = largest_cycle(pairs, graph)
    print(f'Largest include cycle: {largest} of {len(pairs)} header/source pairs.')
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} include(s) cross the layers upward.')
        return 1
    print('No include crosses the layers upward.')
    return 0


def largest_cycle(nodes, graph):
    """The size of the largest strongly connected component (Tarjan's, without recursion)."""
    index, low, on_stack, stack = {}, {}, set(), []
    largest, counter = 0, 0
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start] - {start})))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            for next_node in edges:
                if next_node not in index:
                    index[next_node] = low[next_node] = counter
                    counter += 1
                    stack.append(next_node)
                    on_stack.add(next_node)
                    work.append((next_node, iter(sorted(graph[next_node] - {next_node}))))
                    break
                if next_node in on_stack:
                    low[node] = min(low[node], index[next_node])
            else:
                work.pop()
                if work:
                    parent = work[-1][0]
                    low[parent] = min(low[parent], low[node])
                if low[node] == index[node]:
                    size = 0
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        size += 1
                        if member == node:
                            break
                    largest = max(largest, size)
    return largest


if __name__ == '__main__':
    sys.exit(main())
