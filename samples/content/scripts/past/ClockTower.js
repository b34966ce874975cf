// ClockTower, past: the lever makes the first chest glow and keeps the second one's state.

function act_lever() {
	lever.active = !lever.active;
	chest1.special("glow", 2);
	chest2.special("persist", true);
}
