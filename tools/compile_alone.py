#!/usr/bin/env python3
"""Compiles sources or headers one by one, for syntax only, outside any unity batch.

A unity build compiles many sources in one unit, so a file that forgot an
#include still compiles when another file of its batch brought the header.
This check compiles each file given on its own with the library's flags
(a header through a one-line unit that includes only it), so a missing
include shows. Usage: tools/compile_alone.py BUILD_DIR FILE... ; with no
FILE, every file that git reports changed against main.
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def base_flags(build_dir):
    commands = json.load(open(os.path.join(build_dir, 'compile_commands.json')))
    for entry in commands:
        if '/src/' in entry['file'] or 'quillmarsh_core' in entry.get('command', ''):
            words = shlex.split(entry['command'])
            flags = []
            skip = False
            for word in words[1:]:
                if skip:
                    skip = False
                    continue
                if word in ('-o', '-c', '-include', '-x'):
                    skip = True
                    continue
                if word.startswith(('-D', '-I', '-std', '-W', '-f', '-isystem')) and word != '-fpch-preprocess':
                    flags.append(word)
            return words[0], flags
    sys.exit('no library source in compile_commands.json')


def changed_files():
    out = subprocess.run(['git', 'diff', '--name-only', 'main', '--', 'src', 'tests'], cwd=ROOT,
                         capture_output=True, text=True, check=True).stdout.split()
    return [f for f in out if f.endswith(('.cpp', '.h')) and os.path.exists(os.path.join(ROOT, f))]


def compile_one(compiler, flags, path):
    path = os.path.abspath(os.path.join(ROOT, path)) if not os.path.isabs(path) else path
    extra = ['-I' + os.path.join(ROOT, 'tests')] if '/tests/' in path else []
    if path.endswith('.h'):
        source = f'#include "{path}"\n'
        command = [compiler, *flags, *extra, '-fsyntax-only', '-x', 'c++', '-']
    else:
        source = None
        command = [compiler, *flags, *extra, '-fsyntax-only', path]
    result = subprocess.run(command, input=source, capture_output=True, text=True)
    return path, result.returncode, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0],
                                     epilog='JOBS (default 3) sets how many files compile at once.')
    parser.add_argument('build_dir', help='a configured build folder (its compile_commands.json gives the flags)')
    parser.add_argument('files', nargs='*', metavar='FILE',
                        help='sources or headers to compile; none: every file git reports changed against main')
    arguments = parser.parse_args()
    commands = os.path.join(arguments.build_dir, 'compile_commands.json')
    if not os.path.isfile(commands):
        parser.error(f'{commands} does not exist: configure the build folder first')
    compiler, flags = base_flags(arguments.build_dir)
    files = arguments.files or changed_files()
    failed = 0
    with ThreadPoolExecutor(max_workers=int(os.environ.get('JOBS', '3'))) as pool:
        for path, code, errors in pool.map(lambda f: compile_one(compiler, flags, f), files):
            if code != 0:
                failed += 1
                print(f'FAILED {os.path.relpath(path, ROOT)}\n{errors}')
    print(f'{len(files) - failed} of {len(files)} compiled alone.')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
