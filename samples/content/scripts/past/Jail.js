// Jail, past period: Vadid in the next cell, and the lever that opens the bars.

function init() {
	if( hasFlag("barsOpen") )
		setCollide(5, 4, 1, 1, "No");
}

function act_vadid() {
	if( hasFlag("barsOpen") )
		this.talk("Free at last! To the arena, then: it's the only way out.");
	else
		this.talk("The lever by the wall opens the bars. If only someone could reach it.");
}

function act_lever() {
	if( hasFlag("barsOpen") )
		return;
	setCollide(5, 4, 1, 1, "No");
	setFlag("barsOpen");
	vadid.talk("The bars are up! Well done.");
}
