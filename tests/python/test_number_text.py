"""The number text from Python: the program's conversions and messages."""

import numpy as np
import pytest

import tessaline
from conftest import extended_bytes

THIRD = np.longdouble(1) / 3


@pytest.mark.parametrize(
    "value, separator, text",
    [
        (np.longdouble("0.0005"), ",", "0,0005"),
        (np.longdouble("5e-5"), ",", "5E-5"),
        (-200, ",", "-200"),
        (np.longdouble("4.127"), ".", "4.127"),
        (np.longdouble("1e15"), ".", "1E15"),
        (np.longdouble("1e15") - 1, ".", "999999999999999"),
        (THIRD, ",", "0,333333333333333"),
        (np.longdouble("nan"), ".", "NAN"),
        (-np.longdouble("inf"), ".", "-INF"),
        (np.nextafter(np.longdouble(0), np.longdouble(1)), ".", "0"),
        (0.5, ".", "0.5"),
    ],
)
def test_number_to_text(value, separator, text):
    assert tessaline.number_to_text(value, separator) == text


@pytest.mark.parametrize(
    "text, separator, expected",
    [
        ("0.0005", ".", bytes.fromhex("3BDF4F8D976E1283F43F")),
        ("1", ".", bytes.fromhex("0000000000000080FF3F")),
        ("  -2,5E-3  ", ",", extended_bytes(np.longdouble("-2.5e-3"))[0]),
        (",5", ",", extended_bytes(np.longdouble("0.5"))[0]),
        ("-200", ",", bytes.fromhex("00000000000000C806C0")),
    ],
)
def test_text_to_number_gives_the_nearest_extended(text, separator, expected):
    value = tessaline.text_to_number(text, separator)
    assert isinstance(value, np.longdouble)
    assert extended_bytes(value) == [expected]


def test_a_shown_number_reads_back_rounded_to_fifteen_digits():
    text = tessaline.number_to_text(THIRD)
    back = tessaline.text_to_number(text)
    assert back != THIRD
    assert extended_bytes(back) == extended_bytes(tessaline.text_to_number("0.333333333333333"))


@pytest.mark.parametrize("text, separator", [("", "."), ("0,5", "."), ("0.5", ","), ("1E4933", "."), ("1 000", "."),
                                             ("\t1", "."), ("1\0", "."),
                                             ("1\0 2", ".")])
def test_a_text_that_is_no_number_raises_the_programs_message(text, separator):
    with pytest.raises(ValueError) as caught:
        tessaline.text_to_number(text, separator)
    assert str(caught.value) == f"'{text}' is not a valid floating point value"


@pytest.mark.parametrize("separator", ["", ";", ".."])
def test_the_separator_is_a_point_or_a_comma(separator):
    with pytest.raises(ValueError, match="the decimal separator is '.' or ','"):
        tessaline.number_to_text(1, separator)
    with pytest.raises(ValueError, match="the decimal separator is '.' or ','"):
        tessaline.text_to_number("1", separator)


@pytest.mark.parametrize("value", ["0.5", None, 1j, np.array([1.0, 2.0]), [0.5]],
                         ids=["text", "None", "complex", "array", "list"])
def test_number_to_text_takes_one_real_number(value):
    with pytest.raises(TypeError):
        tessaline.number_to_text(value)
