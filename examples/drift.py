"""The reversible rotor's drift: the centre of its moving taons over time, beside the field.

Writes drift.png. Run with the module on the path, for example
PYTHONPATH=build/src/python python3 examples/drift.py
"""

import matplotlib.pyplot as plt
import tessaline

rotor = tessaline.State.preset("ReversibleRotor")
field = tessaline.picture(rotor, 20000, scale=2)  # runs a copy: rotor stays at step 0
trace = rotor.run(20000, every=20)  # the same run, a row every 20 steps
figure, (drift, view) = plt.subplots(1, 2, figsize=(12, 5.6))
drift.plot(trace["time"], trace["centre_x"], trace["time"], trace["centre_y"])
drift.set(xlabel="time", ylabel="centre of the moving taons", title="ReversibleRotor, 20000 steps")
drift.legend(["x", "y"])
view.imshow(field, interpolation="nearest")
view.axis("off")
figure.savefig("drift.png", dpi=100, bbox_inches="tight")
