#!/usr/bin/env python3
"""tools/check_layers.py and the window libraries: a GL, GLEW, GLFW or FTGL
header may be included by the client and the program only. The check runs on
a small tree of its own against the project's layer map, so each case shows
the verdict on one planted include."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'check_layers.py')

# Sources whose own includes are all in order; each case adds one line to one of them.
TREE = {
    'geometry/Point.h': '#pragma once\n',
    'terrain/Ground.cpp': '#include "geometry/Point.h"\n',
    'network/Peer.cpp': '#include "geometry/Point.h"\n',
    'graphics/Sheet.cpp': '#include "geometry/Point.h"\n',
    'client/Keys.cpp': '#include "geometry/Point.h"\n',
    'main.cpp': '#include "geometry/Point.h"\n',
}


class CheckLayersWindowTest(unittest.TestCase):
    def check(self, rel, added):
        with tempfile.TemporaryDirectory() as root:
            src = os.path.join(root, 'src')
            for name, text in TREE.items():
                path = os.path.join(src, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w') as f:
                    f.write(text + (added if name == rel else ''))
            return subprocess.run([sys.executable, SCRIPT, src], capture_output=True, text=True, timeout=60)

    def test_the_tree_without_window_headers_passes(self):
        result = self.check('main.cpp', '')
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_window_header_below_the_client_fails_and_names_its_line(self):
        cases = [
            ('terrain/Ground.cpp', '#include <GL/glew.h>\n', 'GL/glew.h', 'simulation'),
            ('terrain/Ground.cpp', '#define GLFW_INCLUDE_NONE\n  #  include <GLFW/glfw3.h>\n', 'GLFW/glfw3.h', 'simulation'),
            ('geometry/Point.h', '#include <FTGL/ftgl.h>\n', 'FTGL/ftgl.h', 'base'),
            ('network/Peer.cpp', '#include <GL/gl.h>\n', 'GL/gl.h', 'persistence'),
        ]
        for rel, added, header, layer in cases:
            with self.subTest(rel=rel, header=header):
                result = self.check(rel, added)
                self.assertEqual(result.returncode, 1, result.stdout)
                line = len(TREE[rel].splitlines()) + len(added.splitlines())
                self.assertIn(f'src/{rel}:{line}: includes <{header}>, a window library, from layer {layer} '
                              f'below the client', result.stdout)

    def test_the_client_and_the_program_may_include_them_and_other_headers_pass(self):
        cases = [
            ('graphics/Sheet.cpp', '#include <GL/glew.h>\n#include <FTGL/ftgl.h>\n'),
            ('client/Keys.cpp', '#include <GLFW/glfw3.h>\n'),
            ('main.cpp', '#include <GL/glew.h>\n#include <GLFW/glfw3.h>\n'),
            # Not a window library, or not an include.
            ('terrain/Ground.cpp', '#include <vector>\n#include <glm/vec3.hpp>\n// #include <GL/gl.h>\n'),
        ]
        for rel, added in cases:
            with self.subTest(rel=rel):
                result = self.check(rel, added)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == '__main__':
    unittest.main()
