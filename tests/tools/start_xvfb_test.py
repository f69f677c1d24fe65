#!/usr/bin/env python3
"""scripts/start_xvfb.sh, which scripts/test.sh uses for its window tests,
takes a display that no other X server holds: two private servers started one
after the other run side by side, each on a number of its own, and each takes
connections."""
import os
import shutil
import signal
import subprocess
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'start_xvfb.sh')


@unittest.skipUnless(shutil.which('Xvfb'), 'no Xvfb on this machine')
class StartXvfbTest(unittest.TestCase):
    def start(self):
        result = subprocess.run(['bash', SCRIPT], capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        display, pid = result.stdout.split()
        self.addCleanup(os.kill, int(pid), signal.SIGTERM)
        return display, int(pid)

    def test_two_servers_take_two_free_displays(self):
        first, first_pid = self.start()
        second, second_pid = self.start()
        self.assertNotEqual(first, second)
        self.assertNotEqual(first_pid, second_pid)
        if shutil.which('xdpyinfo'):
            for display in (first, second):
                info = subprocess.run(['xdpyinfo'], env={**os.environ, 'DISPLAY': ':' + display},
                                      capture_output=True, text=True, timeout=30)
                self.assertEqual(info.returncode, 0, info.stderr)
                self.assertIn('name of display:    :' + display, info.stdout)


if __name__ == '__main__':
    unittest.main()
