// ClockTower, present: the same yard later on; the lever turns and the checkpoint glows.

function act_lever() {
	lever.active = !lever.active;
	lever.special("turn", {name: "handle"});
	check1.special("glow", 1);
	lever.special("explodeFinal");
}
