#!/usr/bin/env python3
"""Checks tests/unity_alone.py on small files: which ones it keeps out of a unity batch."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

FILES = {
    # Two helpers of one name with different parameters would overload each other in a batch.
    "a_test.cpp": "namespace {\nint Count(const char* s) { return 1; }\n}\n",
    "b_test.cpp": "namespace {\nint Count(int n) { return n; }\n}\n",
    # A macro and a using-directive reach the files after them.
    "c_test.cpp": "#define LIMIT 3\nint Limit() { return LIMIT; }\n",
    "d_test.cpp": "using namespace std;\nint Plain() { return 0; }\n",
    # Two file-scope types of one name do not compile together.
    "e_test.cpp": "namespace {\nstruct TCase {\n    int a;\n};\n}\n",
    "f_test.cpp": "namespace {\nstruct TCase {\n    const char* b;\n};\n}\n",
    # The same using-declaration in two files is harmless; one name for two things is not.
    "g_test.cpp": "namespace {\nusing B = TChessboard;\nusing support::Sq;\nint G() { return 0; }\n}\n",
    "h_test.cpp": "namespace {\nusing B = TChessboard;\nusing support::Sq;\nint H() { return 0; }\n}\n",
    "i_test.cpp": "namespace {\nusing N = int;\n}\n",
    "j_test.cpp": "namespace {\nusing N = long;\n}\n",
    # A type inside a test would shadow another file's file-scope type of the same name.
    "l_test.cpp": "namespace {\nstruct TRow {\n    int a;\n};\n}\n",
    "m_test.cpp": "namespace {\nTEST(M, Rows)\n{\n    struct TRow {\n        int b;\n    };\n}\n}\n",
    # Tests, constants and helpers with names of their own batch freely.
    "k_test.cpp": "namespace {\nconst char* const kFen = \"8/8\";\nTEST(K, Fen) { EXPECT_TRUE(kFen); }\n}\n",
}
ALONE = {"a_test.cpp", "b_test.cpp", "c_test.cpp", "d_test.cpp", "e_test.cpp", "f_test.cpp",
         "i_test.cpp", "j_test.cpp", "m_test.cpp"}

with tempfile.TemporaryDirectory() as work:
    paths = []
    for name, text in FILES.items():
        path = os.path.join(work, name)
        with open(path, "w") as f:
            f.write(text)
        paths.append(path)
    out = subprocess.run([sys.executable, os.path.join(HERE, "unity_alone.py"), *paths],
                         check=True, capture_output=True, text=True).stdout
    alone = {os.path.basename(line) for line in out.split()}
    if alone != ALONE:
        print("kept alone:", sorted(alone))
        print("expected:  ", sorted(ALONE))
        sys.exit(1)
print("unity_alone.py keeps", len(ALONE), "of", len(FILES), "files alone, as expected")
