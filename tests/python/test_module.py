"""The module's face: its names against the type stubs, and its help."""

import ast
import inspect
import pydoc
from pathlib import Path

import tessaline

STUBS = Path(tessaline.__file__).with_name("tessaline.pyi")


def stub_tree():
    return ast.parse(STUBS.read_text())


def public(names):
    return {n for n in names if not n.startswith("_")}


def test_the_stubs_lie_beside_the_module_and_name_what_it_has():
    names = set()
    for node in stub_tree().body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    module = {n for n in dir(tessaline) if not inspect.ismodule(getattr(tessaline, n))}
    assert public(names) == public(module)


def test_the_stubs_name_the_members_and_arguments_of_state():
    stub = next(n for n in stub_tree().body if isinstance(n, ast.ClassDef) and n.name == "State")
    stubbed = {n.name: n for n in stub.body if isinstance(n, ast.FunctionDef)}
    assert public(stubbed) == public(dir(tessaline.State))
    for name, node in stubbed.items():
        member = getattr(tessaline.State, name)
        if isinstance(member, property) or name.startswith("__"):
            continue
        parameters = [a.arg for a in node.args.args + node.args.kwonlyargs]
        expected = list(inspect.signature(member).parameters)
        assert [p for p in parameters if p != "self"] == [p for p in expected if p != "self"], name


def test_every_public_name_has_a_docstring_and_help_reads_them():
    for name in public(dir(tessaline)):
        value = getattr(tessaline, name)
        if callable(value):
            assert inspect.getdoc(value), name
    for name in public(dir(tessaline.State)):
        assert inspect.getdoc(getattr(tessaline.State, name)), name
    text = pydoc.render_doc(tessaline, renderer=pydoc.plaintext)
    for line in ["step(n=1, *, structure=None, form=None, brake=None)",
                 "picture(state, steps, *, scale=1, structure=None, form=None, brake=None)",
                 "class StepError(builtins.ArithmeticError)"]:
        assert line in text
    assert "pybind11::" not in text and "handle" not in text
