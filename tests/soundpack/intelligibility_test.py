"""The intelligibility benchmark's scoring: what counts as a word heard right.

The recogniser itself is not run here; these check the parts that decide the
figures: text brought to one form, the word alignment, the manifest reading
and which files count as numbers and round calls.
"""

import importlib.machinery
import importlib.util
import os
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "soundpack", "intelligibility")
loader = importlib.machinery.SourceFileLoader("intelligibility", SCRIPT)
spec = importlib.util.spec_from_loader("intelligibility", loader)
bench = importlib.util.module_from_spec(spec)
loader.exec_module(bench)


class Normalise(unittest.TestCase):
    def test_the_same_words_written_two_ways_compare_equal(self):
        cases = [
            ("digits and number words", "Press 7, 8 or 10", "press seven eight or ten"),
            ("two-digit numbers", "round 12, level 21", "round twelve level twenty one"),
            ("a key named by its letter", "Control M.", "control em"),
            ("punctuation and case", "Ten! You're out!", "ten you're out"),
            ("British and American spelling", "a good defence", "a good defense"),
            ("recogniser markers", "<s> nine(2) [NOISE] </s>", "nine"),
            ("hyphens split words", "cold-hearted", "cold hearted"),
            ("a compound the recogniser has as two words", "Uppercut.", "upper cut"),
        ]
        for name, written, heard in cases:
            with self.subTest(name):
                self.assertEqual(bench.normalise(written), bench.normalise(heard))

    def test_different_words_stay_different(self):
        self.assertNotEqual(bench.normalise("nine"), bench.normalise("no i'm"))
        self.assertNotEqual(bench.normalise("Control M"), bench.normalise("cantrell and"))


class EditDistance(unittest.TestCase):
    def test_counts_substitutions_insertions_and_deletions(self):
        cases = [
            ("identical", "round nine", "round nine", 0),
            ("nothing heard", "round nine", "", 2),
            ("one word wrong", "round nine", "round line", 1),
            ("words added", "nine", "no i'm", 2),
            ("a word missed in the middle", "drop your left arm", "drop left arm", 1),
            ("both sides empty", "", "", 0),
        ]
        for name, ref, hyp, errors in cases:
            with self.subTest(name):
                self.assertEqual(bench.edit_distance(ref.split(), hyp.split()), errors)


class Manifest(unittest.TestCase):
    def test_reads_speech_with_role_voice_and_continued_words(self):
        text = (
            "# comment\n"
            "voice host flite rms stretch=1.1\n"
            "voice coach festival kal_diphone\n"
            "bell.wav effect bell level=-21\n"
            "hi.wav speech host max=900 : Hello there,\n"
            "   and welcome.\n"
            "r1.wav speech coach : Round one!\n"
        )
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write(text)
        try:
            entries = bench.read_manifest(f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual(entries, [
            ("hi.wav", "host", "flite rms", "Hello there, and welcome."),
            ("r1.wav", "coach", "festival kal_diphone", "Round one!"),
        ])


class NumberCalls(unittest.TestCase):
    def test_counts_numbers_and_round_calls_by_file_name(self):
        cases = [
            ("9", True), ("01", True), ("ten", True), ("r1", True), ("r12", True),
            ("fight", False), ("bout", False), ("fx09", False), ("lol09", False), ("ibc9core", False),
            ("intro13", False),
        ]
        for name, counted in cases:
            with self.subTest(name):
                self.assertEqual(bench.is_number_call(name), counted)


if __name__ == "__main__":
    sys.exit(unittest.main())
