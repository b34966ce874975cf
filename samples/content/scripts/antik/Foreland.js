// Foreland, antik period: the meadow east of the workshop.

function init() {
	setFlag("forelandSeen");
}

function on_oldStone() {
	announce("An old stone. Someone carved a cog into it.");
}

function act_prophet() {
	this.talk("The machines of the workshop will one day change the times.");
	wait(0.5);
	this.talk("Come back when the future has come.");
}
