"""The reversible rotor's drift: the centre of its moving taons over time, beside the field.

Writes drift.png. Run with the module on the path, for example
PYTHONPATH=build/src/python python3 examples/drift.py
"""

import matplotlib.pyplot as plt
import tessaline

rotor = tessaline.State.preset("ReversibleRotor")
field = tessaline.picture(rotor, 20000, scale=2)  # runs a copy: rotor stays at step 0
trace = rotor.run(20000, every=20)  # the same run, a row every 20 steps
time = trace["time"].astype(float)
figure, (drift, view) = plt.subplots(1, 2, figsize=(12, 5.6), width_ratios=[1, 1])
drift.plot(time, trace["centre_x"].astype(float), label="centre x")
drift.plot(time, trace["centre_y"].astype(float), label="centre y")
drift.set(xlabel="time", ylabel="position", title="ReversibleRotor, 20000 steps")
drift.legend()
view.imshow(field, interpolation="nearest")
view.set_axis_off()
figure.savefig("drift.png", dpi=100, bbox_inches="tight")
