#!/usr/bin/env python3
"""Writes the blueprints of the orc village into data/blueprints.

Each building is drawn here in offsets from its origin: level 0 is the cave
floor the building stands on (its floor tiles replace the floor), levels 1 to
3 hold its walls and furniture-high scenery, and nothing rises above level 4,
the top of the village's cave. Items lie on floor cells (level 0).

The files come out exactly as the game writes a blueprint in blueprint mode
(a world of side 32 with its origin on the scaffolding top, sections
"blueprint", "items", "tiles", cells in ascending q, r, z), so a blueprint
opened with --blueprint NAME and saved again is unchanged.

Run from anywhere: python3 tools/generate_blueprints.py
"""

import argparse
from pathlib import Path

WORLD_SIZE = 32
ORIGIN = (WORLD_SIZE // 2, WORLD_SIZE // 2, 32)

# The six column directions, as the game numbers them: unit steps (q, r).
DIRECTIONS = [(1, -1), (1, 0), (0, 1), (-1, 1), (-1, 0), (0, -1)]


def distance(q, r):
    return (abs(q) + abs(r) + abs(q + r)) // 2


def disc(radius, centre=(0, 0)):
    """The columns within radius of centre."""
    cq, cr = centre
    return [(cq + q, cr + r)
            for q in range(-radius, radius + 1)
            for r in range(-radius, radius + 1)
            if distance(q, r) <= radius]


def ring(radius, centre=(0, 0)):
    cq, cr = centre
    return [(cq + q, cr + r) for q, r in disc(radius) if distance(q, r) == radius]


def step(column, direction, count=1):
    dq, dr = DIRECTIONS[direction]
    return (column[0] + dq * count, column[1] + dr * count)


class Blueprint:
    def __init__(self, name):
        self.name = name
        self.tiles = {}   # (q, r, z) -> tile type name
        self.items = []   # ((q, r, z), item type name, orientation)

    def floor(self, columns, tile):
        for q, r in columns:
            self.tiles[(q, r, 0)] = tile

    def walls(self, columns, tile, top=3, openings=()):
        """A wall of levels 1 to top on every column but the openings."""
        for q, r in columns:
            if (q, r) in openings:
                continue
            for z in range(1, top + 1):
                self.tiles[(q, r, z)] = tile

    def door(self, column, tile="wood_door"):
        """A door on level 1 of an opening, open space above it up to the lintel."""
        self.tiles[(column[0], column[1], 1)] = tile

    def scenery(self, column, tile, level=1):
        self.tiles[(column[0], column[1], level)] = tile

    def item(self, column, name, orientation=0):
        self.items.append(((column[0], column[1], 0), name, orientation))

    def bed(self, head, away_from_wall):
        """A two-cell bed: the head by the wall, the foot one step into the room."""
        foot = step(head, away_from_wall)
        facing = (away_from_wall + 3) % 6
        self.item(head, "wooden_bed_top", facing)
        self.item(foot, "wooden_bed_bot", facing)

    def text(self):
        def coord(cell):
            return ",".join(str(v) for v in cell)

        lines = ["blueprint", "{",
                 f"    world_size: {WORLD_SIZE}",
                 f"    origin: {coord(ORIGIN)}", "}"]
        if self.items:
            lines += ["items", "{"]
            # Cells in ascending order; the items of one cell in drawing order.
            for cell, name, orientation in sorted(self.items, key=lambda entry: entry[0]):
                lines.append(f"    {coord(cell)}: {name},{orientation}")
            lines.append("}")
        lines += ["tiles", "{"]
        for cell in sorted(self.tiles):
            lines.append(f"    {coord(cell)}: {self.tiles[cell]}")
        lines.append("}")
        return "\n".join(lines) + "\n"


def round_hut(name, wall, floor, radius=2, door_direction=2, furnish=None):
    """A round hut: floor, a wall ring with one doorway, and its furniture."""
    bp = Blueprint(name)
    bp.floor(disc(radius), floor)
    doorway = step((0, 0), door_direction, radius)
    bp.walls(ring(radius), wall, openings={doorway})
    bp.door(doorway)
    if furnish:
        furnish(bp)
    return bp


def throne_room():
    bp = Blueprint("orc_throne_room")
    bp.floor(disc(4), "stone_floor")
    doorway = step((0, 0), 2, 4)
    bp.walls(ring(4), "dark_brick_wall", openings={doorway})
    bp.door(doorway, "reinforced_wood_door")
    # The throne: a raised dais of stone against the back wall, facing the door.
    for column in [step((0, 0), 5, 3), step((0, 0), 5, 2)]:
        bp.scenery(column, "stone_floor")
    bp.item(step((0, 0), 0, 3), "orc_totem", 2)
    bp.item(step((0, 0), 4, 3), "orc_totem", 2)
    bp.item(step((0, 0), 1, 3), "wooden_chest", 4)
    bp.item(step((0, 0), 3, 3), "wooden_chest", 1)
    bp.item((0, 0), "long_table_left", 2)
    bp.item(step((0, 0), 2), "long_table_right", 2)
    return bp


def city_statue():
    bp = Blueprint("orc_city_statue")
    bp.floor(disc(1), "stone_floor")
    bp.walls([(0, 0)], "stone_wall", top=3)
    for column in ring(1):
        bp.scenery(column, "bone_pile")
    return bp


def forge():
    bp = Blueprint("orc_forge")
    bp.floor(disc(2), "stone_floor")
    # Open to the front so the smiths' smoke and wares go out.
    middle = step((0, 0), 2, 2)
    front = {column for column in ring(2) if distance(column[0] - middle[0], column[1] - middle[1]) <= 1}
    bp.walls(ring(2), "dark_brick_wall", openings=front)
    bp.item(step((0, 0), 5), "orc_forge", 2)
    bp.item((0, 0), "copper_anvil", 2)
    bp.item(step((0, 0), 0), "furnace", 3)
    bp.item(step((0, 0), 4), "workbench", 1)
    return bp


def stockpile():
    bp = Blueprint("orc_stockpile")
    bp.floor(disc(2), "gravel")
    for direction in range(0, 6, 2):
        bp.item(step((0, 0), direction, 2), "crate", direction)
    for direction in range(1, 6, 2):
        bp.item(step((0, 0), direction), "wooden_chest", direction)
    bp.scenery((0, 0), "rubble")
    return bp


def stockpile_2():
    bp = Blueprint("orc_stockpile_2")
    columns = sorted(set(disc(1, (0, 0)) + disc(1, step((0, 0), 1, 2))))
    bp.floor(columns, "gravel")
    bp.item((0, 0), "crate", 0)
    bp.item(step((0, 0), 1), "crate", 0)
    bp.item(step((0, 0), 1, 2), "wooden_chest", 4)
    bp.item(step((0, 0), 5), "crate", 1)
    bp.item(step(step((0, 0), 1, 2), 2), "crate", 3)
    return bp


def barracks_1():
    bp = Blueprint("orc_barracks_1")
    bp.floor(disc(3), "wood")
    doorway = step((0, 0), 2, 3)
    bp.walls(ring(3), "wood", openings={doorway})
    bp.door(doorway)
    # Beds along the back walls, heads to the wall.
    for direction in (5, 0, 4):
        head = step((0, 0), direction, 2)
        bp.bed(head, (direction + 3) % 6)
    bp.item((0, 0), "table", 0)
    bp.item(step((0, 0), 1, 2), "wooden_chest", 4)
    return bp


def barracks_2():
    bp = Blueprint("orc_barracks_2")
    # A long hall: two overlapping rooms along direction 1.
    east = step((0, 0), 1, 3)
    inner = set(disc(2, (0, 0))) | set(disc(2, east))
    outer = set(disc(3, (0, 0))) | set(disc(3, east))
    wall = sorted(outer - inner)
    bp.floor(sorted(outer), "wood")
    doorway = step(step((0, 0), 2, 3), 1)
    bp.walls(wall, "stone_wall", openings={doorway})
    bp.door(doorway)
    for column in [(0, -2), (1, -2), (2, -2), (3, -2), (4, -2)]:
        bp.bed(column, 2)
    bp.item(step((0, 0), 4, 2), "wooden_chest", 1)
    bp.item(step(east, 1, 2), "wooden_chest", 4)
    return bp


def hut(index):
    walls = ["wood", "dark_brick_wall", "stone_wall", "brick", "wood"]
    floors = ["dirt", "wood", "gravel", "stone_floor", "wood"]
    doors = [2, 3, 1, 2, 4]

    def furnish(bp):
        door = doors[index]
        back = (door + 3) % 6
        bp.bed(step((0, 0), back), door)
        bp.item(step((0, 0), (back + 1) % 6), "wooden_chest", door)
        if index % 2 == 0:
            bp.item(step((0, 0), (back + 5) % 6), "crate", door)
        else:
            bp.scenery(step((0, 0), (back + 5) % 6), "bone_pile")

    return round_hut(f"orc_hut_{index + 1}", walls[index], floors[index], door_direction=doors[index],
                     furnish=furnish)


def totem():
    bp = Blueprint("orc_totem")
    bp.floor(disc(1), "gravel")
    bp.item((0, 0), "orc_totem", 2)
    return bp


def garden():
    bp = Blueprint("orc_garden")
    bp.floor(disc(2), "dirt")
    for column in ring(1):
        bp.scenery(column, "mushrooms")
    for index, column in enumerate(ring(2)):
        if index % 3 == 0:
            bp.scenery(column, "berry_bush")
    bp.scenery((0, 0), "stalagmite")
    return bp


def arena():
    bp = Blueprint("orc_arena")
    bp.floor(disc(4), "gravel")
    gates = {step((0, 0), 2, 4), step((0, 0), 5, 4)}
    bp.walls(ring(4), "stone_wall", top=2, openings=gates)
    for direction in range(6):
        bp.scenery(step((0, 0), direction, 3), "bone_pile")
    bp.item(step((0, 0), 1, 2), "wooden_shield", 0)
    bp.item(step((0, 0), 4, 2), "copper_sword", 0)
    return bp


def wicked_hut():
    def furnish(bp):
        bp.item((0, 0), "cauldron", 0)
        bp.item(step((0, 0), 5), "bookcase", 2)
        bp.item(step((0, 0), 0), "enchanting_table", 3)
        bp.scenery(step((0, 0), 4), "cobweb")
        bp.scenery(step((0, 0), 3), "bone_pile")

    return round_hut("wicked_hut", "dark_brick_wall", "stone_floor", door_direction=2, furnish=furnish)


def all_blueprints():
    return [throne_room(), city_statue(), forge(), stockpile(), stockpile_2(), barracks_1(), barracks_2(),
            *[hut(i) for i in range(5)], totem(), garden(), arena(), wicked_hut()]


def main():
    # No options; --help answers instead of rewriting the shipped files.
    argparse.ArgumentParser(description=__doc__.split("\n\n")[0]).parse_args()
    folder = Path(__file__).resolve().parent.parent / "data" / "blueprints"
    folder.mkdir(parents=True, exist_ok=True)
    for bp in all_blueprints():
        (folder / f"{bp.name}.txt").write_text(bp.text())
        print(f"{bp.name}: {len(bp.tiles)} tiles, {len(bp.items)} items")


if __name__ == "__main__":
    main()
