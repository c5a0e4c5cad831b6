"""The package's face: its names against the extension's stubs and its own typed code, and
its help."""

import ast
import inspect
import pickle
import pydoc
from pathlib import Path

import pytest

import tessaline
from tessaline import _tessaline

PACKAGE = Path(tessaline.__file__).parent
STUBS = PACKAGE / "_tessaline.pyi"


def stub_tree():
    return ast.parse(STUBS.read_text())


def public(names):
    return {n for n in names if not n.startswith("_")}


def defined(tree: ast.Module) -> set[str]:
    """The classes, functions and annotated names that a file defines at its top."""
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names


def test_the_package_holds_its_extension_stubs_and_marker():
    assert PACKAGE.name == "tessaline" and tessaline.__file__.endswith("__init__.py")
    assert Path(_tessaline.__file__).parent == PACKAGE
    assert (PACKAGE / "py.typed").is_file()


def test_the_stubs_name_what_the_extension_has():
    extension = {n for n in dir(_tessaline) if not inspect.ismodule(getattr(_tessaline, n))}
    assert public(defined(stub_tree())) == public(extension)
    assert "_stop_message" in defined(stub_tree()) and "_stop_message" in extension


def test_the_package_gives_the_extensions_names_and_its_own_exceptions_and_no_more():
    own = public(defined(ast.parse((PACKAGE / "_errors.py").read_text())))
    names = public(defined(stub_tree())) | own
    package = {n for n in dir(tessaline) if not inspect.ismodule(getattr(tessaline, n))}
    assert public(package) == set(tessaline.__all__) == names
    for name in public(defined(stub_tree())):
        assert getattr(_tessaline, name) in (getattr(tessaline, name),
                                             inspect.unwrap(getattr(tessaline, name))), name


@pytest.mark.parametrize("name", ["State", "StepError", "PlotError", "FileError", "picture"])
def test_users_and_pickle_know_the_names_by_the_package(name):
    value = getattr(tessaline, name)
    assert value.__module__ == "tessaline"
    assert pickle.loads(pickle.dumps(value)) is value


def stub_signature(node: ast.FunctionDef, bound: bool) -> inspect.Signature:
    """The signature that the stub gives, without the types; bound drops self."""
    P = inspect.Parameter
    args = node.args
    positional = args.posonlyargs + args.args
    defaults = [None] * (len(positional) - len(args.defaults)) + args.defaults
    parameters = [
        P(a.arg, P.POSITIONAL_ONLY if i < len(args.posonlyargs) else P.POSITIONAL_OR_KEYWORD,
          default=P.empty if d is None else ast.literal_eval(d))
        for i, (a, d) in enumerate(zip(positional, defaults))
    ] + [
        P(a.arg, P.KEYWORD_ONLY, default=P.empty if d is None else ast.literal_eval(d))
        for a, d in zip(args.kwonlyargs, args.kw_defaults)
    ]
    return inspect.Signature(parameters[1:] if bound else parameters)


def decorators(node: ast.FunctionDef) -> set[str]:
    return {ast.unparse(d) for d in node.decorator_list}


def state_stubs() -> dict[str, ast.FunctionDef]:
    stub = next(n for n in stub_tree().body if isinstance(n, ast.ClassDef) and n.name == "State")
    return {n.name: n for n in stub.body if isinstance(n, ast.FunctionDef)}


def test_the_stubs_name_the_members_of_state():
    assert public(state_stubs()) == public(dir(tessaline.State))


def test_the_signatures_of_a_state_are_the_stubs_names_kinds_and_defaults():
    # On an instance, as an editor and help(state) see them: self is bound.
    state = tessaline.State.preset("Rocket")
    compared = set()
    for name, node in state_stubs().items():
        if name == "__new__" or decorators(node) - {"staticmethod"}:
            continue
        if name == "__init__":
            actual = inspect.signature(tessaline.State)
        elif "staticmethod" in decorators(node):
            actual = inspect.signature(getattr(tessaline.State, name))
        else:
            actual = inspect.signature(getattr(state, name))
        assert actual == stub_signature(node, bound="staticmethod" not in decorators(node)), name
        compared.add(name)
    assert {"__init__", "open", "save", "copy", "__deepcopy__", "step", "run"} <= compared


def test_the_signatures_of_the_functions_are_the_stubs():
    functions = [n for n in stub_tree().body if isinstance(n, ast.FunctionDef)]
    assert {n.name for n in functions} == {"picture", "movie", "animation", "number_to_text",
                                           "text_to_number", "_stop_message"}
    for node in functions:
        assert inspect.signature(getattr(_tessaline, node.name)) == stub_signature(node, False)
        if not node.name.startswith("_"):
            assert inspect.signature(getattr(tessaline, node.name)) == stub_signature(node, False)


def test_every_public_name_has_a_docstring_and_help_reads_them():
    for name in public(dir(tessaline)):
        value = getattr(tessaline, name)
        if callable(value):
            assert inspect.getdoc(value), name
    for name in public(dir(tessaline.State)):
        assert inspect.getdoc(getattr(tessaline.State, name)), name
    text = pydoc.render_doc(tessaline, renderer=pydoc.plaintext)
    for line in ["step(self, /, n=1, *, structure=None, form=None, brake=None)",
                 "picture(state, steps, *, scale=1, structure=None, form=None, brake=None)",
                 "class StepError(builtins.ArithmeticError)",
                 "class PlotError(StepError)"]:
        assert line in text
    assert "pybind11::" not in text and "handle" not in text


@pytest.mark.parametrize("name", ["picture", "number_to_text", "text_to_number"])
def test_help_shows_a_module_function_as_a_function(name):
    text = pydoc.render_doc(getattr(tessaline, name), renderer=pydoc.plaintext)
    assert f"function {name} in module tessaline" in text
    assert "PyCapsule" not in text and "method of" not in text
