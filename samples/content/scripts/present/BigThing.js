// BigThing, present period: the flight to the big machine. The team is aboard the wing; the wind
// blows against it in gusts until the big machine's hatch takes them in, and the machine carries
// them into the glitch of the futur.

function init() {
	setFlag("start");
	setWind(0.4);
}

function on_board() {
	if( hasFlag("boarded") )
		return;
	setFlag("boarded");
	setWind(0);
	hero.talk("Everyone aboard! Straight into the glitch!");
	goto("Glitch", "fromBigThing", "futur");
}
