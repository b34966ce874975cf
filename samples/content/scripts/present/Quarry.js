// Quarry, present: the chimney smokes from the start; opening the box starts the volcano's lava
// (it runs until the volcano is switched on) and breaks the crater up.

function init() {
	smoke.active = true;
}

function act_box() {
	async(volcano.special("explode"), crater.special("disappear"));
}
