"""Builds the Python module with the project's own CMake build, for the
interpreter that runs this script, and installs it with its type stubs."""

import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
# setuptools' own files go beside the CMake build, not into the sources.
SETUPTOOLS_DIR = "build/setuptools"


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(Tarnwick VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                     f"-DPython_EXECUTABLE={sys.executable}", "-DTARNWICK_BUILD_PYTHON=ON",
                     "-DTARNWICK_BUILD_TESTS=OFF", "-DTARNWICK_BUILD_CLI=OFF", "-DTARNWICK_BUILD_BENCH=OFF",
                     "-DTARNWICK_BUILD_DIALOG=OFF"]
        if shutil.which("ccache"):
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "tarnwick_python"], check=True)
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(build_dir / "python" / target.name, target)
        shutil.copyfile(ROOT / "src" / "python" / "tarnwick.pyi", target.parent / "tarnwick.pyi")


(ROOT / SETUPTOOLS_DIR).mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    packages=[],
    py_modules=[],
    ext_modules=[Extension("tarnwick", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": SETUPTOOLS_DIR}, "egg_info": {"egg_base": SETUPTOOLS_DIR}},
    zip_safe=False,
)
