#!/usr/bin/env python3
"""tools/check_layers.py on a small tree of its own: it passes while every
include points down or sideways, fails with status 1 and names the file and
line once an include reaches a higher layer, and places the sources for CMake
by the same most-specific-pattern rule."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'check_layers.py')

LAYERS = """# lowest first
low: geometry/ Util
mid: world/
high: window/
# one pair of the window folder that the world may use
mid: window/Measure
"""

TREE = {
    'Util.h': '#pragma once\n',
    'Util.cpp': '#include "Util.h"\n',
    'geometry/Coord.h': '#pragma once\n#include "Util.h"\n',
    'geometry/Coord.cpp': '#include "geometry/Coord.h"\n',
    'world/World.h': '#pragma once\n#include "geometry/Coord.h"\n',
    'world/World.cpp': '#include "world/World.h"\n#include "window/Measure.h"\n',
    'window/Measure.h': '#pragma once\n',
    'window/Measure.cpp': '#include "window/Measure.h"\n#include "world/World.h"\n',
    'window/Window.h': '#pragma once\n#include "world/World.h"\n',
    'window/Window.cpp': '#include "window/Window.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.src = os.path.join(self.folder.name, 'src')
        self.layers = os.path.join(self.folder.name, 'layers.txt')
        with open(self.layers, 'w') as f:
            f.write(LAYERS)
        for rel, text in TREE.items():
            self.write(rel, text)

    def write(self, rel, text):
        path = os.path.join(self.src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)

    def run_script(self, *extra):
        return subprocess.run([sys.executable, SCRIPT, '--src', self.src, '--layers', self.layers, *extra],
                              capture_output=True, text=True, timeout=60)

    def test_passes_on_a_tree_whose_includes_point_down(self):
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn('No include crosses the layers upward.', result.stdout)

    def test_fails_on_a_planted_upward_include_and_names_its_line(self):
        cases = [
            # (file, text, the line the report must hold)
            ('geometry/Coord.cpp', '#include "geometry/Coord.h"\n#include "world/World.h"\n',
             'src/geometry/Coord.cpp:2: includes "world/World.h" of layer mid from layer low'),
            ('world/World.h', '#pragma once\n\n  #  include "window/Window.h"\n',
             'src/world/World.h:3: includes "window/Window.h" of layer high from layer mid'),
            # A pair placed by its own line stays in its folder's layer for every other pair.
            ('Util.cpp', '#include "Util.h"\n#include "window/Measure.h"\n',
             'src/Util.cpp:2: includes "window/Measure.h" of layer mid from layer low'),
        ]
        for rel, text, expected in cases:
            with self.subTest(rel):
                original = TREE[rel]
                self.write(rel, text)
                try:
                    result = self.run_script()
                finally:
                    self.write(rel, original)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(expected, result.stdout)
                self.assertIn('1 include(s) cross the layers upward.', result.stdout)

    def test_fails_on_a_file_of_no_layer(self):
        self.write('sound/Mixer.cpp', '#include "Util.h"\n')
        result = self.run_script()
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn('src/sound/Mixer.cpp: belongs to no layer', result.stdout)

    def test_cmake_lists_place_each_source_as_the_check_does(self):
        output = os.path.join(self.folder.name, 'layers.cmake')
        # The check's verdict does not stop the lists: the build places files, the check judges includes.
        self.write('geometry/Coord.cpp', '#include "world/World.h"\n')
        result = self.run_script('--cmake', output)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(output) as f:
            text = f.read()
        self.assertIn('set(QUILLMARSH_LAYERS low mid high)', text)
        sources = {}
        current = None
        for line in text.splitlines():
            if line.startswith('set(QUILLMARSH_LAYER_SOURCES_'):
                current = line[len('set(QUILLMARSH_LAYER_SOURCES_'):]
                sources[current] = []
            elif line.strip().startswith('"'):
                sources[current].append(os.path.relpath(line.strip().strip('"'), self.src))
        self.assertEqual(sources, {
            'low': ['Util.cpp', 'geometry/Coord.cpp'],
            'mid': ['window/Measure.cpp', 'world/World.cpp'],
            'high': ['window/Window.cpp'],
        })

        self.write('sound/Mixer.cpp', '#include "Util.h"\n')
        result = self.run_script('--cmake', output)
        self.assertEqual(result.returncode, 1)
        self.assertIn('src/sound/Mixer.cpp: belongs to no layer', result.stderr)


if __name__ == '__main__':
    unittest.main()
