"""Steps from Python: the options, the failed step and threads."""

import _thread
import pickle
import threading

import numpy as np
import pytest

import tessaline
from conftest import extended_bytes, state_bytes

HUGE = np.longdouble("1e2500")
NEAR_LARGEST = np.longdouble("1e4931")


def same_place(state):
    state.x[1], state.y[1] = state.x[0], state.y[0]


def huge_step(state):
    state.different, state.speed_x[0] = HUGE, HUGE


def growing(state):
    state.different, state.speed_x[0] = 1, NEAR_LARGEST


@pytest.mark.parametrize(
    "spoil, steps_before, steps_asked, message, failed_step",
    [
        (same_place, 0, 1, "Floating point division by zero", 1),
        (same_place, 25, 10, "Floating point division by zero", 26),
        (huge_step, 0, 5, "Floating point overflow", 1),
        (lambda s: s.x.__setitem__(0, np.inf), 3, 1, "Invalid floating point operation", 4),
        # A step that goes well, then one whose position leaves the format's range.
        (growing, 0, 100, "Floating point overflow", 2),
    ],
    ids=["same place", "same place after 25", "huge step", "infinite x", "growing position"],
)
def test_step_error_carries_message_and_step_and_leaves_the_state(spoil, steps_before, steps_asked, message,
                                                                  failed_step):
    state = tessaline.State.preset("Rocket")
    state.step(steps_before)
    spoil(state)
    good = state.copy()
    good.step(failed_step - 1 - steps_before)

    with pytest.raises(tessaline.StepError) as caught:
        state.step(steps_asked)
    assert isinstance(caught.value, ArithmeticError)
    assert (caught.value.message, caught.value.step) == (message, failed_step)
    assert str(caught.value) == f"error at step {failed_step}: {message}"
    assert pickle.loads(pickle.dumps(caught.value)).args == (message, failed_step)
    assert state.step_count == failed_step - 1
    assert state_bytes(state) == state_bytes(good)


def test_run_and_picture_raise_step_error_too():
    state = tessaline.State.preset("Rocket")
    same_place(state)
    before = state_bytes(state)
    for call in (lambda: state.run(10, every=2), lambda: tessaline.picture(state, 10)):
        with pytest.raises(tessaline.StepError) as caught:
            call()
        assert (caught.value.message, caught.value.step) == ("Floating point division by zero", 1)
        assert state_bytes(state) == before


def test_options_of_a_call_are_used_for_it_and_those_of_the_state_otherwise():
    told = tessaline.State.preset("Rocket")
    told.step(200, structure="Sling1", brake=5)
    kept = tessaline.State.preset("Rocket")
    kept.structure, kept.brake = "Sling1", 5
    kept.step(200)
    assert state_bytes(told) == state_bytes(kept)
    assert (told.structure, told.brake) == ("Rocket", 1)


@pytest.mark.parametrize("structure, moving", [("Sling1", 3), ("BaronMandHorse", 5), ("NoSwifter", 2)])
def test_taons_the_structure_holds_keep_every_number(structure, moving):
    state = tessaline.State.preset("Rocket")
    rows = ["x", "y", "speed_x", "speed_y"]
    before = {row: extended_bytes(getattr(state, row)) for row in rows}
    state.step(100, structure=structure)
    for row in rows:
        after = extended_bytes(getattr(state, row))
        assert after[moving:] == before[row][moving:], row
        assert after[:moving] != before[row][:moving] or row == "speed_y", row


@pytest.mark.parametrize(
    "options, error, message",
    [
        ({"structure": "Rockt"}, ValueError, "'Rockt' is not a Structure: one of TableOfData, Rocket, "),
        ({"structure": 1}, TypeError, "a Structure is named by a str"),
        ({"form": "pe"}, ValueError, "'pe' is not a form of the law: one of E, PE, PES, PESE"),
        ({"brake": 0}, ValueError, "0 is not a hand-brake level: a whole number from 1 to 5"),
        ({"brake": 6}, ValueError, "6 is not a hand-brake level"),
        ({"brake": 2**70}, ValueError, "is not a hand-brake level"),
        ({"brake": "Brake2"}, TypeError, "a hand-brake level is a whole number from 1 to 5"),
        ({"brake": 2.0}, TypeError, "a hand-brake level is a whole number from 1 to 5"),
        ({"n": -1}, ValueError, "n must be 0 or more"),
        ({"n": True}, TypeError, "n is a whole number of steps, not bool"),
        ({"n": 2.0}, TypeError, "n is a whole number of steps, not float"),
        ({"n": 2**70}, OverflowError, ""),
    ],
)
def test_bad_options_are_refused_before_any_step(options, error, message):
    state = tessaline.State.preset("Rocket")
    before = state_bytes(state)
    with pytest.raises(error, match=message):
        state.step(**options)
    assert state_bytes(state) == before


@pytest.mark.parametrize(
    "call",
    [
        lambda s: s.run(True),
        lambda s: s.run(4, every=True),
        lambda s: tessaline.picture(s, True),
        lambda s: setattr(s, "step_count", False),
    ],
    ids=["run steps", "run every", "picture steps", "step_count"],
)
def test_counts_of_steps_take_no_bool(call):
    state = tessaline.State.preset("Rocket")
    before = state_bytes(state)
    with pytest.raises(TypeError, match="is a whole number of steps, not bool"):
        call(state)
    assert state_bytes(state) == before


def test_a_count_of_steps_takes_numpys_integers():
    state = tessaline.State.preset("Rocket")
    state.step(np.int64(3))
    assert state.step_count == 3


def test_the_step_count_does_not_pass_its_largest_value():
    state = tessaline.State.preset("Rocket")
    state.step_count = 2**63 - 2
    state.step(1)
    with pytest.raises(OverflowError):
        state.step(1)
    assert state.step_count == 2**63 - 1


def test_two_threads_stepping_two_states_give_each_states_own_bits():
    names = ["Rocket", "DispersibleRotor"]
    alone = {}
    for name in names:
        state = tessaline.State.preset(name)
        state.step(3000)
        alone[name] = state_bytes(state)

    states = {name: tessaline.State.preset(name) for name in names}
    start = threading.Barrier(len(names))

    def work(state):
        start.wait()
        for _ in range(30):
            state.step(100)

    threads = [threading.Thread(target=work, args=(states[name],)) for name in names]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for name in names:
        assert state_bytes(states[name]) == alone[name], name


def test_two_threads_stepping_one_state_take_turns():
    alone = tessaline.State.preset("Rocket")
    alone.step(2000)
    shared = tessaline.State.preset("Rocket")
    threads = [threading.Thread(target=shared.step, args=(1000,)) for _ in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert state_bytes(shared) == state_bytes(alone)


def interrupted(go):
    """Runs go() with a Ctrl-C coming 0.3 seconds after it begins; it must end with it."""
    timer = threading.Timer(0.3, _thread.interrupt_main)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            go()
    finally:
        timer.cancel()


@pytest.mark.parametrize(
    "go",
    [lambda state: state.step(10**8), lambda state: state.run(10**8, every=10**8)],
    ids=["step", "run"],
)
def test_ctrl_c_stops_a_long_step_after_a_whole_step(go):
    state = tessaline.State.preset("Sling1")
    interrupted(lambda: go(state))
    assert state.step_count > 0
    replay = tessaline.State.preset("Sling1")
    replay.step(state.step_count)
    assert state_bytes(state) == state_bytes(replay)


def test_ctrl_c_stops_a_long_picture_and_leaves_the_state():
    state = tessaline.State.preset("Sling1")
    interrupted(lambda: tessaline.picture(state, 10**8))
    assert state_bytes(state) == state_bytes(tessaline.State.preset("Sling1"))


def test_a_step_lets_other_threads_run_while_it_goes():
    # A pure-Python loop in another thread counts only while this one lets the GIL go.
    counted = [0]
    stop = threading.Event()
    started = threading.Event()

    def count():
        started.set()
        while not stop.is_set():
            counted[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    started.wait()
    state = tessaline.State.preset("Sling1")
    try:
        before = counted[0]
        state.step(20000)
        during = counted[0] - before
    finally:
        stop.set()
        counter.join()
    assert during > 0
    alone = tessaline.State.preset("Sling1")
    alone.step(20000)
    assert state_bytes(state) == state_bytes(alone)


def test_ctrl_c_stops_a_wait_for_a_state_that_another_thread_steps():
    # Far more steps than the time to the Ctrl-C lets the fastest build take.
    steps = 150000
    state = tessaline.State.preset("Sling1")
    worker = threading.Thread(target=state.step, args=(steps,))
    seen = set()
    timer = threading.Timer(0.05, _thread.interrupt_main)
    worker.start()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            while True:
                seen.add(state.step_count)
    finally:
        timer.cancel()
        worker.join()
    # A wait that took no Ctrl-C would have read the count at the end of the step.
    assert steps not in seen
    assert state.step_count == steps
