# Builds the extension syllabix._syllabix on the library of this tree:
# CMake builds libsyllabix.a (the engine, the named sets, the importer), and
# the extension links it in whole, so the installed module needs nothing
# beside it. One build for the stable ABI of Python 3.8 and later (abi3).
#
# Everything built goes to the tree's build/python, nothing into python/.
# Offline: pip install --no-build-isolation ./python (setuptools and wheel
# from the machine).
import os
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(here)
build_base = os.path.join(top, "build", "python")
os.makedirs(build_base, exist_ok=True)


def project_version():
    """The version of the tree's project(), which the library reports too."""
    with open(os.path.join(top, "CMakeLists.txt"), encoding="utf-8") as stream:
        found = re.search(r"^project\(syllabix VERSION ([0-9.]+)", stream.read(), re.MULTILINE)
    if found is None:
        sys.exit("syllabix: no project version in %s" % os.path.join(top, "CMakeLists.txt"))
    return found.group(1)


class BuildWithLibrary(build_ext):
    """Builds libsyllabix.a with CMake, then the extension on it."""

    def run(self):
        library_build = os.path.join(build_base, "cmake")
        configure = [
            "cmake", "-S", top, "-B", library_build,
            "-DCMAKE_BUILD_TYPE=Release", "-DSYLLABIX_TESTS=OFF",
        ]
        jobs = str(os.cpu_count() or 2)
        try:
            subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["cmake", "--build", library_build, "-j", jobs, "--target", "syllabix_static"],
                           check=True)
        except FileNotFoundError:
            sys.exit("syllabix: building the library needs cmake and a C++20 compiler (g++ 12)")
        except subprocess.CalledProcessError as error:
            sys.exit("syllabix: the library's build failed: %s" % error)
        archive = os.path.join(library_build, "library", "libsyllabix.a")
        for extension in self.extensions:
            extension.extra_objects.append(archive)
            extension.depends.append(archive)  # a new library relinks the extension
        super().run()


syllabix = Extension(
    "syllabix._syllabix",
    sources=["src/syllabix_module.c"],
    # The headers, and the version header that CMake writes.
    include_dirs=[os.path.join(top, "include"), os.path.join(build_base, "cmake", "include")],
    define_macros=[("Py_LIMITED_API", "0x03080000")],
    py_limited_api=True,
    extra_compile_args=["-std=c11", "-Wall", "-Wextra"],
    # The library's C++ runtime linked in, and none of its names exported.
    libraries=[":libstdc++.a"],
    extra_link_args=["-static-libgcc", "-Wl,--exclude-libs,ALL"],
)

setup(
    version=project_version(),
    ext_modules=[syllabix],
    cmdclass={"build_ext": BuildWithLibrary},
    options={
        "build": {"build_base": build_base},
        "egg_info": {"egg_base": build_base},
        "bdist_wheel": {"py_limited_api": "cp38"},
    },
)
