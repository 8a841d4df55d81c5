/* syllabix._syllabix: the library's C API as a CPython extension.
 *
 * One type, PatternSet, holds an open set; it is immutable, so any number
 * of threads may call it at once. Built against the stable ABI of Python
 * 3.8 (Py_LIMITED_API), so one build serves every later Python.
 *
 * Texts come as str or as bytes. A str goes to the library as UTF-8 and
 * comes back as str, with breaks counted in code points; bytes are UTF-8,
 * or Latin-1 with latin1=True, and come back as bytes with breaks counted
 * in bytes. A text of longTextBytes or more is hyphenated with the GIL
 * released; a shorter one costs less than the release would.
 *
 * Errors become Python exceptions carrying the library's message:
 * MemoryError, an OSError by the system's reason (FileNotFoundError,
 * IsADirectoryError, PermissionError) for a file that can't be read, and
 * ValueError for everything else.
 */
#include <Python.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "syllabix/syllabix.h"

/* From this many bytes of text on, the GIL is released while the library
 * works: far more than a word, far less than a page. */
enum { longTextBytes = 4096 };

/* A result up to this size is made on the stack. */
enum { shortResultBytes = 1024 };

typedef struct {
  PyObject_HEAD
  syllabix_set* set;
} PatternSetObject;

/* --- Errors ---------------------------------------------------------------- */

/* The system's reason why path can't be read as a pattern file, for the
 * OSError subclass; EIO when it can be opened after all. */
static int readFailureOf(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  int descriptor = open(path, O_RDONLY);
  if (descriptor < 0) return errno;
  close(descriptor);
  return EIO;
}

/* Raises the exception of a failed call; gives NULL. path names the file
 * of a failed open, or is NULL. */
static PyObject* raiseFailure(syllabix_status status, const char* message, const char* path) {
  if (message == NULL || message[0] == '\0') message = syllabix_status_text(status);
  switch (status) {
    case SYLLABIX_NO_MEMORY:
      PyErr_SetString(PyExc_MemoryError, message);
      break;
    case SYLLABIX_CANNOT_READ: {
      /* OSError(errno, text, filename) becomes the subclass of errno. */
      PyObject* arguments = Py_BuildValue("(isO&)", path != NULL ? readFailureOf(path) : EIO, message,
                                          PyUnicode_DecodeFSDefault, path != NULL ? path : "");
      if (arguments != NULL) {
        PyErr_SetObject(PyExc_OSError, arguments);
        Py_DECREF(arguments);
      }
      break;
    }
    default:
      PyErr_SetString(PyExc_ValueError, message);
      break;
  }
  return NULL;
}

static PyObject* raiseOnSet(const syllabix_set* set, syllabix_status status) {
  return raiseFailure(status, syllabix_errmsg(set), NULL);
}

/* --- Texts ----------------------------------------------------------------- */

/* A text's bytes for the library: a str as UTF-8 (held in *owner), or the
 * bytes themselves. */
typedef struct {
  const char* bytes;
  Py_ssize_t length;
  PyObject* owner;
  int isText; /* a str */
} TextBytes;

static int takeText(PyObject* object, TextBytes* text, const char* what) {
  text->owner = NULL;
  if (PyUnicode_Check(object)) {
    char* bytes = NULL;
    text->owner = PyUnicode_AsUTF8String(object);
    if (text->owner == NULL) return 0;
    if (PyBytes_AsStringAndSize(text->owner, &bytes, &text->length) != 0) {
      Py_CLEAR(text->owner);
      return 0;
    }
    text->bytes = bytes;
    text->isText = 1;
    return 1;
  }
  if (PyBytes_Check(object)) {
    char* bytes = NULL;
    if (PyBytes_AsStringAndSize(object, &bytes, &text->length) != 0) return 0;
    text->bytes = bytes;
    text->isText = 0;
    return 1;
  }
  PyErr_Format(PyExc_TypeError, "the %s must be str or bytes, not %R", what, (PyObject*)Py_TYPE(object));
  return 0;
}

/* The text and its hyphen, both str or both bytes. */
static int takeTextAndHyphen(PyObject* textObject, PyObject* hyphenObject, TextBytes* text, TextBytes* hyphen) {
  if (!takeText(textObject, text, "text")) return 0;
  if (!takeText(hyphenObject, hyphen, "hyphen")) {
    Py_CLEAR(text->owner);
    return 0;
  }
  if (text->isText != hyphen->isText) {
    PyErr_SetString(PyExc_TypeError, "the text and the hyphen must both be str or both be bytes");
    Py_CLEAR(text->owner);
    Py_CLEAR(hyphen->owner);
    return 0;
  }
  return 1;
}

static PyObject* resultOf(const char* bytes, size_t length, int isText) {
  if (isText) return PyUnicode_DecodeUTF8(bytes, (Py_ssize_t)length, "strict");
  return PyBytes_FromStringAndSize(bytes, (Py_ssize_t)length);
}

static syllabix_encoding encodingOf(int latin1) { return latin1 ? SYLLABIX_LATIN1 : SYLLABIX_UTF8; }

/* latin1=True is for bytes: a str goes to the library as UTF-8, whose
 * bytes read as Latin-1 would give other words and fewer breaks. */
static int refuseLatin1Text(const TextBytes* text, int latin1) {
  if (!latin1 || !text->isText) return 0;
  PyErr_SetString(PyExc_TypeError, "latin1=True takes bytes, not str");
  return 1;
}

/* --- PatternSet ------------------------------------------------------------- */

static PyObject* newPatternSet(PyTypeObject* type, syllabix_set* set) {
  PatternSetObject* self = PyObject_New(PatternSetObject, type);
  if (self == NULL) {
    syllabix_close(set);
    return NULL;
  }
  self->set = set;
  return (PyObject*)self;
}

static void patternSetDealloc(PyObject* object) {
  PyTypeObject* type = Py_TYPE(object);
  syllabix_close(((PatternSetObject*)object)->set);
  freefunc release = (freefunc)PyType_GetSlot(type, Py_tp_free);
  release(object);
  Py_DECREF(type);
}

static const char* const breaksKeywords[] = {"text", "left", "right", "latin1", NULL};

/* breaks(text, left=2, right=2, latin1=False): where a break goes, as a
 * list of offsets into the text (code points of a str, bytes of bytes). */
static PyObject* patternSetBreaks(PyObject* object, PyObject* arguments, PyObject* keywords) {
  const syllabix_set* set = ((PatternSetObject*)object)->set;
  PyObject* textObject = NULL;
  int left = 2, right = 2, latin1 = 0;
  if (!PyArg_ParseTupleAndKeywords(arguments, keywords, "O|iip:breaks", (char**)breaksKeywords, &textObject, &left,
                                   &right, &latin1)) {
    return NULL;
  }
  TextBytes text;
  if (!takeText(textObject, &text, "text")) return NULL;
  if (refuseLatin1Text(&text, latin1)) {
    Py_XDECREF(text.owner);
    return NULL;
  }
  unsigned char shortFlags[shortResultBytes];
  unsigned char* flags = shortFlags;
  size_t size = (size_t)text.length + 1;
  if (size > sizeof shortFlags) {
    flags = PyMem_Malloc(size);
    if (flags == NULL) {
      Py_XDECREF(text.owner);
      return PyErr_NoMemory();
    }
  }
  const int released = text.length >= longTextBytes;
  PyThreadState* saved = released ? PyEval_SaveThread() : NULL;
  const syllabix_status status =
      syllabix_breaks(set, text.bytes, (size_t)text.length, encodingOf(latin1), left, right, flags, size);
  if (released) PyEval_RestoreThread(saved);
  PyObject* positions = NULL;
  if (status != SYLLABIX_OK) {
    raiseOnSet(set, status);
  } else if ((positions = PyList_New(0)) != NULL) {
    /* A str counts code points: every byte but a continuation byte. */
    Py_ssize_t offset = 0;
    for (Py_ssize_t i = 0; i < text.length; ++i) {
      const unsigned char byte = (unsigned char)text.bytes[i];
      if (text.isText && (byte & 0xC0) == 0x80) continue;
      if (flags[i] != 0) {
        PyObject* position = PyLong_FromSsize_t(offset);
        if (position == NULL || PyList_Append(positions, position) != 0) {
          Py_XDECREF(position);
          Py_CLEAR(positions);
          break;
        }
        Py_DECREF(position);
      }
      ++offset;
    }
  }
  if (flags != shortFlags) PyMem_Free(flags);
  Py_XDECREF(text.owner);
  return positions;
}

/* The arguments of hyphenate and hyphenate_html: (text, hyphen, left=2,
 * right=2, latin1=False), the text and the hyphen both str or both bytes. */
typedef struct {
  TextBytes text;
  TextBytes hyphen;
  int left, right;
  syllabix_encoding encoding;
} Hyphenation;

static void releaseHyphenation(Hyphenation* call) {
  Py_XDECREF(call->text.owner);
  Py_XDECREF(call->hyphen.owner);
}

/* An exact int that fits an int into *value; else 0, with no error set. */
static int takeExactInt(PyObject* object, int* value) {
  if (!PyLong_CheckExact(object)) return 0;
  int overflow = 0;
  const long taken = PyLong_AsLongAndOverflow(object, &overflow);
  if (overflow != 0 || taken < INT_MIN || taken > INT_MAX) return 0;
  *value = (int)taken;
  return 1;
}

/* The call of a word list, (text, hyphen, left, right) with exact ints and
 * no keywords, read without the parser's format (bench/python_benchmark.py);
 * 0 for any other call, which the parser then reads and reports. */
static int takePlainArguments(PyObject* arguments, PyObject* keywords, PyObject** textObject,
                              PyObject** hyphenObject, int* left, int* right) {
  if (keywords != NULL || PyTuple_Size(arguments) != 4) return 0;
  int takenLeft = 0, takenRight = 0;
  if (!takeExactInt(PyTuple_GetItem(arguments, 2), &takenLeft) ||
      !takeExactInt(PyTuple_GetItem(arguments, 3), &takenRight)) {
    return 0;
  }
  *textObject = PyTuple_GetItem(arguments, 0);
  *hyphenObject = PyTuple_GetItem(arguments, 1);
  *left = takenLeft;
  *right = takenRight;
  return 1;
}

static int takeHyphenation(PyObject* arguments, PyObject* keywords, const char* format, const char* const* names,
                           Hyphenation* call) {
  PyObject *textObject = NULL, *hyphenObject = NULL;
  int latin1 = 0;
  call->left = call->right = 2;
  if (!takePlainArguments(arguments, keywords, &textObject, &hyphenObject, &call->left, &call->right) &&
      !PyArg_ParseTupleAndKeywords(arguments, keywords, format, (char**)names, &textObject, &hyphenObject,
                                   &call->left, &call->right, &latin1)) {
    return 0;
  }
  call->encoding = encodingOf(latin1);
  if (!takeTextAndHyphen(textObject, hyphenObject, &call->text, &call->hyphen)) return 0;
  if (refuseLatin1Text(&call->text, latin1)) {
    releaseHyphenation(call);
    return 0;
  }
  return 1;
}

static const char* const hyphenateKeywords[] = {"text", "hyphen", "left", "right", "latin1", NULL};

/* hyphenate(text, hyphen, left=2, right=2, latin1=False): the text with the
 * hyphen at every break. */
static PyObject* patternSetHyphenate(PyObject* object, PyObject* arguments, PyObject* keywords) {
  const syllabix_set* set = ((PatternSetObject*)object)->set;
  Hyphenation call;
  if (!takeHyphenation(arguments, keywords, "OO|iip:hyphenate", hyphenateKeywords, &call)) return NULL;
  const char* text = call.text.bytes;
  const size_t length = (size_t)call.text.length;
  const char* hyphen = call.hyphen.bytes;
  const size_t hyphenLength = (size_t)call.hyphen.length;
  PyObject* result = NULL;
  syllabix_status status;
  if (length < longTextBytes) {
    /* A word: on the stack, or once more into a block of its size. */
    char shortResult[shortResultBytes];
    size_t made = 0;
    status = syllabix_hyphenate(set, text, length, call.encoding, hyphen, hyphenLength, call.left, call.right,
                                shortResult, sizeof shortResult, &made);
    if (status == SYLLABIX_OK) {
      result = resultOf(shortResult, made, call.text.isText);
    } else if (status == SYLLABIX_BUFFER_TOO_SMALL) {
      char* block = PyMem_Malloc(made + 1);
      if (block == NULL) {
        PyErr_NoMemory();
      } else {
        status = syllabix_hyphenate(set, text, length, call.encoding, hyphen, hyphenLength, call.left, call.right,
                                    block, made + 1, &made);
        result = status == SYLLABIX_OK ? resultOf(block, made, call.text.isText) : raiseOnSet(set, status);
        PyMem_Free(block);
      }
    } else {
      raiseOnSet(set, status);
    }
  } else {
    char* block = NULL;
    size_t made = 0;
    Py_BEGIN_ALLOW_THREADS
    status = syllabix_hyphenate_alloc(set, text, length, call.encoding, hyphen, hyphenLength, call.left, call.right,
                                      &block, &made);
    Py_END_ALLOW_THREADS
    result = status == SYLLABIX_OK ? resultOf(block, made, call.text.isText) : raiseOnSet(set, status);
    syllabix_free(block);
  }
  releaseHyphenation(&call);
  return result;
}

static const char* const htmlKeywords[] = {"page", "hyphen", "left", "right", "latin1", NULL};

/* hyphenate_html(page, hyphen, left=2, right=2, latin1=False): the page
 * with the hyphen, as markup, at every break of its text. */
static PyObject* patternSetHyphenateHtml(PyObject* object, PyObject* arguments, PyObject* keywords) {
  const syllabix_set* set = ((PatternSetObject*)object)->set;
  Hyphenation call;
  if (!takeHyphenation(arguments, keywords, "OO|iip:hyphenate_html", htmlKeywords, &call)) return NULL;
  char* block = NULL;
  size_t made = 0;
  syllabix_status status;
  const int released = call.text.length >= longTextBytes;
  PyThreadState* saved = released ? PyEval_SaveThread() : NULL;
  status = syllabix_hyphenate_html(set, call.text.bytes, (size_t)call.text.length, call.encoding, call.hyphen.bytes,
                                   (size_t)call.hyphen.length, call.left, call.right, &block, &made);
  if (released) PyEval_RestoreThread(saved);
  PyObject* result = status == SYLLABIX_OK ? resultOf(block, made, call.text.isText) : raiseOnSet(set, status);
  syllabix_free(block);
  releaseHyphenation(&call);
  return result;
}

static PyMethodDef patternSetMethods[] = {
    {"breaks", (PyCFunction)(void (*)(void))patternSetBreaks, METH_VARARGS | METH_KEYWORDS,
     "breaks(text, left=2, right=2, latin1=False) -> list of the offsets where a break goes"},
    {"hyphenate", (PyCFunction)(void (*)(void))patternSetHyphenate, METH_VARARGS | METH_KEYWORDS,
     "hyphenate(text, hyphen, left=2, right=2, latin1=False) -> the text with the hyphen at every break"},
    {"hyphenate_html", (PyCFunction)(void (*)(void))patternSetHyphenateHtml, METH_VARARGS | METH_KEYWORDS,
     "hyphenate_html(page, hyphen, left=2, right=2, latin1=False) -> the page with the hyphen in its text"},
    {NULL, NULL, 0, NULL},
};

static PyType_Slot patternSetSlots[] = {
    {Py_tp_dealloc, (void*)patternSetDealloc},
    {Py_tp_methods, patternSetMethods},
    {Py_tp_doc, (void*)"An open pattern set; made by open_named or open_file, immutable, shared by threads."},
    {0, NULL},
};

static PyType_Spec patternSetSpec = {
    "syllabix._syllabix.PatternSet",
    sizeof(PatternSetObject),
    0,
    Py_TPFLAGS_DEFAULT,
    patternSetSlots,
};

/* --- Module functions ---------------------------------------------------------- */

static PyTypeObject* patternSetTypeOf(PyObject* module) {
  return *(PyTypeObject**)PyModule_GetState(module);
}

/* Takes an open's outcome: the set, or the exception and the handle closed. */
static PyObject* takeOpened(PyObject* module, syllabix_status status, syllabix_set* set, const char* path) {
  if (status != SYLLABIX_OK) {
    raiseFailure(status, set != NULL ? syllabix_errmsg(set) : NULL, path);
    syllabix_close(set);
    return NULL;
  }
  return newPatternSet(patternSetTypeOf(module), set);
}

/* open_named(name): one of the named sets. */
static PyObject* openNamed(PyObject* module, PyObject* arguments) {
  const char* name = NULL;
  if (!PyArg_ParseTuple(arguments, "s:open_named", &name)) return NULL;
  /* A large set takes milliseconds to build: other threads run meanwhile. */
  syllabix_set* set = NULL;
  syllabix_status status;
  Py_BEGIN_ALLOW_THREADS
  status = syllabix_open_named(name, &set);
  Py_END_ALLOW_THREADS
  return takeOpened(module, status, set, NULL);
}

/* open_file(path, imported=True): the patterns of a file, through the
 * importer (a TeX file, a libhyphen dictionary, a list) or, with
 * imported=False, as the plug-in reads a pattern file. */
static PyObject* openFile(PyObject* module, PyObject* arguments, PyObject* keywords) {
  static const char* const names[] = {"path", "imported", NULL};
  PyObject* path = NULL;
  int imported = 1;
  if (!PyArg_ParseTupleAndKeywords(arguments, keywords, "O&|p:open_file", (char**)names, PyUnicode_FSConverter,
                                   &path, &imported)) {
    return NULL;
  }
  const char* bytes = PyBytes_AsString(path);
  PyObject* result = NULL;
  if (bytes != NULL) {
    syllabix_set* set = NULL;
    syllabix_status status;
    Py_BEGIN_ALLOW_THREADS
    status = syllabix_open_file(bytes, imported ? SYLLABIX_IMPORTED : SYLLABIX_PATTERN_FILE, &set);
    Py_END_ALLOW_THREADS
    result = takeOpened(module, status, set, bytes);
  }
  Py_DECREF(path);
  return result;
}

/* open_memory(patterns, imported=True): the patterns of a bytes object,
 * as open_file reads a file of them (imported: UTF-8 only). */
static PyObject* openMemory(PyObject* module, PyObject* arguments, PyObject* keywords) {
  static const char* const names[] = {"patterns", "imported", NULL};
  PyObject* patterns = NULL;
  int imported = 1;
  if (!PyArg_ParseTupleAndKeywords(arguments, keywords, "O!|p:open_memory", (char**)names, &PyBytes_Type, &patterns,
                                   &imported)) {
    return NULL;
  }
  char* bytes = NULL;
  Py_ssize_t length = 0;
  if (PyBytes_AsStringAndSize(patterns, &bytes, &length) != 0) return NULL;
  syllabix_set* set = NULL;
  syllabix_status status;
  /* The bytes object is immutable and held by the caller meanwhile. */
  Py_BEGIN_ALLOW_THREADS
  status = syllabix_open_memory(bytes, (size_t)length, imported ? SYLLABIX_IMPORTED : SYLLABIX_PATTERN_FILE, &set);
  Py_END_ALLOW_THREADS
  return takeOpened(module, status, set, NULL);
}

/* library_version(): the library's version string. */
static PyObject* libraryVersion(PyObject* module, PyObject* unused) {
  (void)module;
  (void)unused;
  return PyUnicode_FromString(syllabix_version());
}

static PyMethodDef moduleMethods[] = {
    {"open_named", openNamed, METH_VARARGS, "open_named(name) -> PatternSet: builtin, de-1901, de-1996, de-ch-1901"},
    {"open_file", (PyCFunction)(void (*)(void))openFile, METH_VARARGS | METH_KEYWORDS,
     "open_file(path, imported=True) -> PatternSet"},
    {"open_memory", (PyCFunction)(void (*)(void))openMemory, METH_VARARGS | METH_KEYWORDS,
     "open_memory(patterns, imported=True) -> PatternSet, from the bytes of a pattern file"},
    {"library_version", libraryVersion, METH_NOARGS, "library_version() -> the library's version"},
    {NULL, NULL, 0, NULL},
};

/* --- The module -------------------------------------------------------------------- */

static int moduleExec(PyObject* module) {
  PyObject* type = PyType_FromSpec(&patternSetSpec);
  if (type == NULL) return -1;
  *(PyTypeObject**)PyModule_GetState(module) = (PyTypeObject*)type;
  Py_INCREF(type);
  if (PyModule_AddObject(module, "PatternSet", type) != 0) {
    Py_DECREF(type);
    return -1;
  }
  return 0;
}

static int moduleTraverse(PyObject* module, visitproc visit, void* arg) {
  PyTypeObject* type = patternSetTypeOf(module);
  Py_VISIT(type);
  return 0;
}

static int moduleClear(PyObject* module) {
  PyTypeObject** type = (PyTypeObject**)PyModule_GetState(module);
  Py_CLEAR(*type);
  return 0;
}

static void moduleFree(void* module) { moduleClear((PyObject*)module); }

static PyModuleDef_Slot moduleSlots[] = {
    {Py_mod_exec, (void*)moduleExec},
    {0, NULL},
};

static struct PyModuleDef moduleDefinition = {
    PyModuleDef_HEAD_INIT,
    "syllabix._syllabix",
    "The Syllabix library's C API: open pattern sets and hyphenate with them.",
    sizeof(PyTypeObject*),
    moduleMethods,
    moduleSlots,
    moduleTraverse,
    moduleClear,
    moduleFree,
};

PyMODINIT_FUNC PyInit__syllabix(void) { return PyModuleDef_Init(&moduleDefinition); }
