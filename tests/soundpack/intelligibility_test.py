"""The intelligibility benchmark's scoring: what counts as a word heard right.

The recogniser itself is not run here; these check the parts that decide the
figures: text brought to one form, words compared by how they sound, the word
alignment, the manifest reading and which files count as numbers and round
calls.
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


# A few lines of the recogniser's dictionary: first pronunciations, and
# variants (marked (2)) that must not make two words alike.
DICTIONARY = """\
are AA R
are(2) ER
control K AH N T R OW L
defence D IH F EH N S
defense D IH F EH N S
em EH M
f EH F
f. EH F
go G OW
help HH EH L P
is IH Z
keys K IY Z
m EH M
nine N AY N
no N OW
on AA N
one W AH N
or AO R
or(2) ER
press P R EH S
r AA R
this DH IH S
to T UW
to(2) T IH
too T UW
two T UW
won W AH N
"""


def load_fixture_dictionary():
    with tempfile.NamedTemporaryFile("w", suffix=".dict", delete=False) as f:
        f.write(DICTIONARY)
    try:
        return bench.load_dictionary(f.name)
    finally:
        os.unlink(f.name)


class Normalise(unittest.TestCase):
    def test_the_same_words_written_two_ways_compare_equal(self):
        cases = [
            ("digits and number words", "Press 7, 8 or 10", "press seven eight or ten"),
            ("two-digit numbers", "round 12, level 21", "round twelve level twenty one"),
            ("a key named with a digit", "F1", "f one"),
            ("punctuation and case", "Ten! You're out!", "ten you're out"),
            ("recogniser markers", "<s> nine(2) [NOISE] </s>", "nine"),
            ("hyphens split words", "cold-hearted", "cold hearted"),
            ("a compound the recogniser has as two words", "Uppercut.", "upper cut"),
        ]
        for name, written, heard in cases:
            with self.subTest(name):
                self.assertEqual(bench.normalise(written), bench.normalise(heard))


class AsHeard(unittest.TestCase):
    def setUp(self):
        self.dictionary = load_fixture_dictionary()

    def heard(self, text):
        return bench.as_heard(bench.normalise(text), self.dictionary)

    def test_words_that_sound_the_same_compare_equal(self):
        cases = [
            ("a key named by its letter", "Control M.", "control em"),
            ("a key letter heard as a word", "Press R", "press are"),
            ("a number heard as a word that sounds the same", "Press F2 to go on", "press f. to too go on"),
            ("British and American spelling", "a good defence", "a good defense"),
        ]
        for name, written, heard in cases:
            with self.subTest(name):
                self.assertEqual(self.heard(written), self.heard(heard))

    def test_words_that_sound_different_stay_different(self):
        cases = [
            ("another word", "nine", "no"),
            ("alike only in a variant pronunciation", "are", "or"),
            ("a word the dictionary lacks against one it has", "nein", "nine"),
        ]
        for name, written, heard in cases:
            with self.subTest(name):
                self.assertNotEqual(self.heard(written), self.heard(heard))


class Score(unittest.TestCase):
    def test_counts_only_the_words_the_recogniser_can_know(self):
        # "Korlu", a name of the games, is not in its dictionary: whatever it
        # makes of it costs nothing beyond one word, and it is not counted.
        items = [("korluhelp", "guide", "flite slt", "Korlu keys. F1 is this help.")]
        cases = [
            ("heard right", "keys f one is this help", 0),
            ("the name heard as one word", "core keys f one is this help", 0),
            ("the name heard as two words", "core lou keys f. won is this help", 1),
            ("a known word missed", "core keys f one this help", 1),
        ]
        for name, heard, errors in cases:
            with self.subTest(name):
                [r] = bench.score(items, {"clean/korluhelp": heard, "crowd/korluhelp": ""},
                                  load_fixture_dictionary())
                self.assertEqual(r["words"], 6)
                self.assertEqual(r["clean"], errors)
                self.assertEqual(r["crowd"], 6)

    def test_the_crowd_figure_is_the_mean_over_the_crowds_starting_points(self):
        items = [("korluhelp", "guide", "flite slt", "Korlu keys. F1 is this help.")]
        heard = {"clean/korluhelp": "keys f one is this help", "crowd/korluhelp": "keys f one is this help",
                 "crowd2/korluhelp": "keys f one", "crowd3/korluhelp": ""}
        [r] = bench.score(items, heard, load_fixture_dictionary(), starts=3)
        self.assertEqual(r["clean"], 0)
        self.assertEqual(r["crowd"], (0 + 3 + 6) / 3)


class EditDistance(unittest.TestCase):
    def test_counts_substitutions_insertions_and_deletions(self):
        cases = [
            ("identical", "round nine", "round nine", 0),
            ("nothing heard", "round nine", "", 2),
            ("one word wrong", "round nine", "round line", 1),
            ("words added", "nine", "no i'm", 2),
            ("a word missed in the middle", "drop your left arm", "drop left arm", 1),
            ("both sides empty", "", "", 0),
            # "*" is a word the recogniser cannot know.
            ("an unknowable word takes any one word", "the * keys", "the core keys", 0),
            ("or none", "the * keys", "the keys", 0),
            ("but not two", "the * keys", "the core lou keys", 1),
            ("and the words around it still count", "* keys", "core lou", 1),
            ("at the start of nothing heard", "* keys", "", 1),
        ]
        for name, ref, hyp, errors in cases:
            with self.subTest(name):
                target = [None if w == "*" else w for w in ref.split()]
                self.assertEqual(bench.edit_distance(target, hyp.split()), errors)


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
