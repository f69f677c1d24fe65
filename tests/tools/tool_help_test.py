#!/usr/bin/env python3
"""The tools answer --help with their usage and status 0, and refuse an option
they do not know with status 2, without writing anything: neither a folder
named after the option in the working folder nor the tree's own files."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools')

# Each tool with the words its usage line names.
CASES = {
    'generate_sprites.py': ['folder'],
    'generate_blueprints.py': [],
    'compile_alone.py': ['build_dir', 'FILE'],
    'unity_groups.py': ['output', 'batch_size', 'SOURCE'],
}


def tree_snapshot():
    """The modification times of the files the generators write in the tree."""
    data = os.path.join(TOOLS, '..', 'data')
    times = {}
    for folder in ('graphics', 'icons', 'blueprints'):
        for base, _, files in os.walk(os.path.join(data, folder)):
            for name in files:
                path = os.path.join(base, name)
                times[path] = os.stat(path).st_mtime_ns
    return times


class ToolHelpTest(unittest.TestCase):
    def run_tool(self, tool, *arguments):
        with tempfile.TemporaryDirectory() as folder:
            result = subprocess.run([sys.executable, os.path.join(TOOLS, tool), *arguments], cwd=folder,
                                    capture_output=True, text=True, timeout=60)
            left = os.listdir(folder)
        return result, left

    def test_help_prints_the_usage_and_writes_nothing(self):
        before = tree_snapshot()
        for tool, words in CASES.items():
            with self.subTest(tool=tool):
                result, left = self.run_tool(tool, '--help')
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith('usage: ' + tool), result.stdout)
                for word in words:
                    self.assertIn(word, result.stdout.splitlines()[0])
                self.assertEqual(result.stderr, '')
                self.assertEqual(left, [])
        self.assertEqual(tree_snapshot(), before, 'a generator rewrote the tree')

    def test_an_unknown_option_is_refused(self):
        for tool in CASES:
            with self.subTest(tool=tool):
                result, left = self.run_tool(tool, '--no-such-option')
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn('usage: ' + tool, result.stderr)
                self.assertNotIn('Traceback', result.stderr)
                self.assertEqual(left, [])

    def test_compile_alone_names_a_build_folder_that_is_not_configured(self):
        with tempfile.TemporaryDirectory() as empty:
            result, _ = self.run_tool('compile_alone.py', empty)
        self.assertEqual(result.returncode, 2)
        self.assertIn('compile_commands.json does not exist', result.stderr)
        self.assertNotIn('Traceback', result.stderr)


if __name__ == '__main__':
    unittest.main()
