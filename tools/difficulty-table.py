#!/usr/bin/env python3
"""How much danger each difficulty puts the player's ship in, from the autopilot's event logs.

    tools/difficulty-table.py --run build/release/quadrant DIR   # play every match, then print
    tools/difficulty-table.py DIR                                  # print from logs already in DIR

A match is `quadrant --headless --autopilot --scene S --fixed-dt 0.0166667 --seed N --frames 36000
--set Difficulty=D --events DIR/S-D-N.jsonl` in a fresh data folder. For each scene and difficulty the
table shows, per seed: the outcome (won, lost, or "-" when the match was still on after ten minutes),
the lowest health the ship fell to (percent of its maximum) and "destroyed" when a blow emptied it.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

SCENES = ["MainGame", "OrbitalPlatform"]
LEVELS = [(1, "Easy"), (2, "Normal"), (3, "Hard")]
SEEDS = range(1, 9)
FRAMES = 36000


def log_path(folder, scene, level, seed):
    return os.path.join(folder, f"{scene}-{level}-{seed}.jsonl")


def play(binary, folder, scene, level, seed):
    with tempfile.TemporaryDirectory() as data:
        subprocess.run([binary, "--headless", "--autopilot", "--scene", scene, "--fixed-dt", "0.0166667",
                        "--seed", str(seed), "--frames", str(FRAMES), "--set", f"Difficulty={level}",
                        "--events", log_path(folder, scene, level, seed), "--data-dir", data],
                       check=True, stdout=subprocess.DEVNULL)


def read_match(path):
    """(outcome, lowest health fraction, destroyed) of one log."""
    outcome, lowest, destroyed = "-", 1.0, False
    with open(path) as f:
        for line in f:
            e = json.loads(line)
            if e["type"] == "player_damaged":
                lowest = min(lowest, e["health"] / e["max_health"])
                destroyed = destroyed or e["health"] <= 0
            elif e["type"] == "match_ended":
                outcome = "won" if e["outcome"] == "victory" else "lost"
    return outcome, lowest, destroyed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", help="where the event logs are (or go, with --run)")
    parser.add_argument("--run", metavar="QUADRANT", help="play the matches with this binary first")
    parser.add_argument("--scene", action="append", choices=SCENES, help="only this scene (repeatable)")
    args = parser.parse_args()
    scenes = args.scene or SCENES
    os.makedirs(args.folder, exist_ok=True)

    for scene in scenes:
        print(f"{scene} (autopilot, seeds 1-8, {FRAMES} frames)\n")
        print("| Difficulty | " + " | ".join(f"seed {s}" for s in SEEDS) + " | won | below half | destroyed |")
        print("|---" * (len(SEEDS) + 4) + "|")
        for level, name in LEVELS:
            cells, won, below, lost_ship = [], 0, 0, 0
            for seed in SEEDS:
                path = log_path(args.folder, scene, level, seed)
                if args.run:
                    play(args.run, args.folder, scene, level, seed)
                if not os.path.exists(path):
                    cells.append("?")
                    continue
                outcome, lowest, destroyed = read_match(path)
                won += outcome == "won"
                below += lowest < 0.5
                lost_ship += destroyed
                cells.append(f"{outcome} {lowest * 100:.0f}%" + (" destroyed" if destroyed else ""))
            print(f"| {name} | " + " | ".join(cells) + f" | {won} | {below} | {lost_ship} |")
        print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
