// Foreland, antik period: the meadow east of the workshop.

function init() {
	setFlag("forelandSeen");
}

function on_oldStone() {
	var pad = this;  // the trigger, read before the first wait
	announce("An old stone. Someone carved a cog into it.");
	// Said once: the stone speaks again only once the hero has stepped off and back.
	waitUntil(function() { return !pad.hit(hero.x, hero.y); });
}

function act_prophet() {
	this.talk("The machines of the workshop will one day change the times.");
	wait(0.5);
	this.talk("Come back when the future has come.");
}
